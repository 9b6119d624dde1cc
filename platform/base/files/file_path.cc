#include "base/files/file_path.h"

#include <algorithm>

#include "base/strings/utf_string_conversions.h"

namespace base {

namespace {

using StringType = FilePath::StringType;
using StringViewType = FilePath::StringViewType;
using CharType = FilePath::CharType;

constexpr size_t npos = StringType::npos;

constexpr StringViewType kSeparatorChars(FilePath::kSeparators);

StringViewType UpToNul(StringViewType s) {
  return s.substr(0, s.find(CharType{0}));
}

// The index of the ':' of a leading drive letter ("C:"), or npos. The
// arithmetic below relies on npos + 1 == 0 when there is none.
size_t FindDriveLetter(StringViewType path) {
#if defined(_WIN32)
  if (path.size() >= 2 && path[1] == L':' &&
      ((path[0] >= L'A' && path[0] <= L'Z') ||
       (path[0] >= L'a' && path[0] <= L'z'))) {
    return 1;
  }
#endif
  return npos;
}

bool AreAllSeparators(StringViewType s) {
  return s.find_first_not_of(kSeparatorChars) == npos;
}

bool IsPathWhitespace(CharType c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

FilePath::FilePath() = default;
FilePath::FilePath(StringViewType path) : path_(UpToNul(path)) {}
FilePath::FilePath(const FilePath&) = default;
FilePath::FilePath(FilePath&&) noexcept = default;
FilePath& FilePath::operator=(const FilePath&) = default;
FilePath& FilePath::operator=(FilePath&&) noexcept = default;
FilePath::~FilePath() = default;

// static
bool FilePath::IsSeparator(CharType c) {
  return kSeparatorChars.find(c) != npos;
}

void FilePath::StripTrailingSeparatorsInternal() {
  // Stripping stops at `start`, which keeps a lone leading separator, and
  // the separator right after a drive letter. A leading pair of separators
  // ("//", "C://") stays as it is: it starts a UNC path. More than two are
  // stripped down to one.
  const size_t start = FindDriveLetter(path_) + 2;
  size_t last_stripped = npos;
  for (size_t pos = path_.size(); pos > start && IsSeparator(path_[pos - 1]);
       --pos) {
    if (pos != start + 1 || last_stripped == start + 2 ||
        !IsSeparator(path_[start - 1])) {
      path_.resize(pos - 1);
      last_stripped = pos;
    }
  }
}

FilePath FilePath::StripTrailingSeparators() const {
  FilePath result(*this);
  result.StripTrailingSeparatorsInternal();
  return result;
}

FilePath FilePath::DirName() const {
  FilePath result(*this);
  result.StripTrailingSeparatorsInternal();

  const size_t letter = FindDriveLetter(result.path_);
  const size_t last_separator = result.path_.find_last_of(kSeparatorChars);
  if (last_separator == npos) {
    // In the current directory (of the drive, if there is one).
    result.path_.resize(letter + 1);
  } else if (last_separator == letter + 1) {
    // In the root directory.
    result.path_.resize(letter + 2);
  } else if (last_separator == letter + 2 &&
             IsSeparator(result.path_[letter + 1])) {
    // Right below a leading "//": keep both, they make a UNC root.
    result.path_.resize(letter + 3);
  } else {
#if defined(_WIN32)
    result.path_.resize(last_separator);
#else
    // Three or more leading slashes mean the same as one; keep them all
    // here and let the stripping below reduce them.
    if (AreAllSeparators(
            StringViewType(result.path_).substr(0, last_separator)))
      result.path_.resize(last_separator + 1);
    else
      result.path_.resize(last_separator);
#endif
  }

  result.StripTrailingSeparatorsInternal();
  if (result.path_.empty())
    result.path_.push_back(kCurrentDirectory[0]);  // "."
  return result;
}

FilePath FilePath::BaseName() const {
  FilePath result(*this);
  result.StripTrailingSeparatorsInternal();

  const size_t letter = FindDriveLetter(result.path_);
  if (letter != npos)
    result.path_.erase(0, letter + 1);

  // A root stays whole; otherwise keep what follows the last separator.
  const size_t last_separator = result.path_.find_last_of(kSeparatorChars);
  if (last_separator != npos && last_separator < result.path_.size() - 1)
    result.path_.erase(0, last_separator + 1);
  return result;
}

FilePath FilePath::Append(StringViewType component) const {
  const StringViewType appended = UpToNul(component);
  if (path_ == kCurrentDirectory && !appended.empty())
    return FilePath(appended);

  FilePath result(*this);
  // No separator after nothing, after one already there, or after a bare
  // drive letter ("C:" + "a" is "C:a", relative to that drive).
  if (!appended.empty() && !result.path_.empty() &&
      !IsSeparator(result.path_.back()) &&
      FindDriveLetter(result.path_) + 1 != result.path_.size()) {
    result.path_.push_back(kSeparators[0]);
  }
  result.path_.append(appended);
  return result;
}

FilePath FilePath::Append(const FilePath& component) const {
  return Append(StringViewType(component.path_));
}

bool FilePath::IsAbsolute() const {
#if defined(_WIN32)
  const size_t letter = FindDriveLetter(path_);
  if (letter != npos)
    return path_.size() > letter + 1 && IsSeparator(path_[letter + 1]);
  return path_.size() > 1 && IsSeparator(path_[0]) && IsSeparator(path_[1]);
#else
  return !path_.empty() && IsSeparator(path_[0]);
#endif
}

bool FilePath::ReferencesParent() const {
  StringViewType rest(path_);
  // "C:.." is the parent of the current directory on drive C.
  const size_t letter = FindDriveLetter(rest);
  if (letter != npos)
    rest.remove_prefix(letter + 1);

  while (!rest.empty()) {
    const size_t end =
        std::min(rest.find_first_of(kSeparatorChars), rest.size());
    const StringViewType component = rest.substr(0, end);
    const bool only_dots_and_space =
        std::all_of(component.begin(), component.end(),
                    [](CharType c) { return c == '.' || IsPathWhitespace(c); });
    if (only_dots_and_space &&
        component.find(StringViewType(kParentDirectory)) != npos) {
      return true;
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return false;
}

std::vector<StringType> FilePath::GetComponents() const {
  std::vector<StringType> components;
  if (path_.empty())
    return components;

  FilePath current = *this;
  for (FilePath parent = current.DirName(); !(parent == current);
       parent = current.DirName()) {
    FilePath base = current.BaseName();
    if (!AreAllSeparators(base.path_))
      components.push_back(std::move(base.path_));
    current = std::move(parent);
  }

  // What is left is a root, ".", or a drive letter with either.
  FilePath root = current.BaseName();
  if (!root.path_.empty() && root.path_ != kCurrentDirectory)
    components.push_back(std::move(root.path_));
  const size_t letter = FindDriveLetter(current.path_);
  if (letter != npos)
    components.push_back(current.path_.substr(0, letter + 1));

  std::reverse(components.begin(), components.end());
  return components;
}

std::string FilePath::AsUTF8Unsafe() const {
#if defined(_WIN32)
  return WideToUTF8(path_);
#else
  return path_;
#endif
}

// static
FilePath FilePath::FromUTF8Unsafe(std::string_view utf8) {
#if defined(_WIN32)
  return FilePath(UTF8ToWide(utf8));
#else
  return FilePath(utf8);
#endif
}

}  // namespace base
