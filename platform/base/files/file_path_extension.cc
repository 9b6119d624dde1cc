/*
 * Takes the last extension from a path's base name and compares it with a given one, folding only
 * A to Z so that the locale plays no part.
 */
#include "base/files/file_path_extension.h"

namespace base {

namespace {

FilePath::CharType ToAsciiLower(FilePath::CharType c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<FilePath::CharType>(c - 'A' + 'a')
                                : c;
}

}  // namespace

FilePath::StringType FinalExtension(const FilePath& path) {
  // BaseName drops directories and trailing separators, so the dot in "/m.d/model" is not found.
  const FilePath::StringType base = path.BaseName().value();
  // Without this check both names would yield "." as their extension.
  if (base == FilePath::kCurrentDirectory || base == FilePath::kParentDirectory)
    return FilePath::StringType();
  const size_t dot = base.rfind('.');
  if (dot == FilePath::StringType::npos)
    return FilePath::StringType();
  return base.substr(dot);
}

bool MatchesFinalExtension(const FilePath& path,
                           FilePath::StringViewType extension) {
  const FilePath::StringType actual = FinalExtension(path);
  // Equal lengths also keep extension[i] in range below.
  if (actual.size() != extension.size())
    return false;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (ToAsciiLower(actual[i]) != ToAsciiLower(extension[i]))
      return false;
  }
  return true;
}

}  // namespace base
