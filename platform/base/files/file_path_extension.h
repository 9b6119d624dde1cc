#ifndef BASE_FILES_FILE_PATH_EXTENSION_H_
#define BASE_FILES_FILE_PATH_EXTENSION_H_

#include "base/files/file_path.h"

namespace base {

// The last extension of the path's base name, dot included:
// "C:\m\gemma.task.litertlm" -> ".litertlm". Empty when the base name has
// no dot or is "." or "..". A name that starts with its only dot is all
// extension (".litertlm").
FilePath::StringType FinalExtension(const FilePath& path);

// Whether FinalExtension(path) equals `extension` ("." included), ignoring
// ASCII case.
bool MatchesFinalExtension(const FilePath& path,
                           FilePath::StringViewType extension);

}  // namespace base

#endif  // BASE_FILES_FILE_PATH_EXTENSION_H_
