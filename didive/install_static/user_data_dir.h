#ifndef DIDIVE_INSTALL_STATIC_USER_DATA_DIR_H_
#define DIDIVE_INSTALL_STATIC_USER_DATA_DIR_H_

#include "base/files/file_path.h"

namespace install_static {

// The default user-data directory: the local application data folder, the
// app id with the install's suffix, then "User Data". Returns false, leaving
// `result` alone, when the system does not tell the folder.
bool GetDefaultUserDataDirectory(base::FilePath* result);

}  // namespace install_static

#endif  // DIDIVE_INSTALL_STATIC_USER_DATA_DIR_H_
