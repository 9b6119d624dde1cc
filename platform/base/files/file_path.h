#ifndef BASE_FILES_FILE_PATH_H_
#define BASE_FILES_FILE_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#define FILE_PATH_LITERAL(x) L##x
#else
#define FILE_PATH_LITERAL(x) x
#endif

namespace base {

// A path in the platform's native form: UTF-16 on Windows, bytes elsewhere.
// FilePath only manipulates the string; it never touches the file system.
//
// On Windows both '\' and '/' separate components, a leading "X:" is a
// drive letter, and a path that starts with two separators is a UNC path
// (\\server\share\...). Elsewhere only '/' is a separator.
class FilePath {
 public:
#if defined(_WIN32)
  using StringType = std::wstring;
#else
  using StringType = std::string;
#endif
  using CharType = StringType::value_type;
  using StringViewType = std::basic_string_view<CharType>;

  // The first one is the one Append() inserts.
#if defined(_WIN32)
  static constexpr CharType kSeparators[] = L"\\/";
#else
  static constexpr CharType kSeparators[] = "/";
#endif
  static constexpr CharType kCurrentDirectory[] = FILE_PATH_LITERAL(".");
  static constexpr CharType kParentDirectory[] = FILE_PATH_LITERAL("..");

  FilePath();
  // Keeps `path` up to its first NUL, if any: the system would not see
  // anything after it either.
  explicit FilePath(StringViewType path);
  FilePath(const FilePath&);
  FilePath(FilePath&&) noexcept;
  FilePath& operator=(const FilePath&);
  FilePath& operator=(FilePath&&) noexcept;
  ~FilePath();

  const StringType& value() const {
    return path_;
  }
  bool empty() const {
    return path_.empty();
  }

  static bool IsSeparator(CharType c);

  // The path without its last component: "C:\a\b" -> "C:\a", "C:\a" ->
  // "C:\", "/a" -> "/", "a" -> ".". Roots ("C:\", "/", "\\") and bare drive
  // letters are their own DirName, so repeated calls reach a fixed point.
  // Trailing separators are ignored.
  FilePath DirName() const;
  // The last component: "C:\a\client.json" -> "client.json". Trailing
  // separators are ignored; a root is its own BaseName, a drive letter is
  // dropped.
  FilePath BaseName() const;

  // Joins with one separator, unless this path already ends with one, is
  // empty, or is a bare drive letter. Appending to "." gives `component`.
  // A NUL in `component` ends it.
  FilePath Append(StringViewType component) const;
  FilePath Append(const FilePath& component) const;

  // Windows: "X:" followed by a separator, or two leading separators.
  // Elsewhere: a leading '/'.
  bool IsAbsolute() const;

  // True if some component, split at separators, consists only of dots and
  // whitespace and contains "..". Windows resolves all of these ("..",
  // "...", ".. ", " ..") to the parent, so treat them all alike.
  bool ReferencesParent() const;

  // The components from the root down: "C:\a\b" -> {"C:", "\", "a", "b"},
  // "/a/b" -> {"/", "a", "b"}.
  std::vector<StringType> GetComponents() const;

  // Removes trailing separators, but never the one that makes a root.
  FilePath StripTrailingSeparators() const;

  // The path as UTF-8. "Unsafe" because elsewhere than Windows the path is
  // bytes and is assumed, not known, to be UTF-8.
  std::string AsUTF8Unsafe() const;
  static FilePath FromUTF8Unsafe(std::string_view utf8);

  friend bool operator==(const FilePath& a, const FilePath& b) {
    return a.path_ == b.path_;
  }
  friend bool operator<(const FilePath& a, const FilePath& b) {
    return a.path_ < b.path_;
  }

 private:
  void StripTrailingSeparatorsInternal();

  StringType path_;
};

}  // namespace base

#endif  // BASE_FILES_FILE_PATH_H_
