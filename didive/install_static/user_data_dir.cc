/*
 * Builds the default user-data path from the system's local application data folder and the
 * suffixed app id, so installs with different suffixes get separate directories, such as
 * "KestrelApp" and "KestrelAppCanary".
 */
#include "didive/install_static/user_data_dir.h"

#include <string>

#include "base/base_paths.h"
#include "base/path_service.h"
#include "base/strings/utf_string_conversions.h"
#include "didive/install_static/kestrel_install_modes.h"

namespace install_static {

bool GetDefaultUserDataDirectory(base::FilePath* result) {
  base::FilePath local_app_data;
  // Returns before `result` is touched.
  if (!base::PathService::Get(base::DIR_LOCAL_APP_DATA, &local_app_data)) {
    return false;
  }
  std::wstring app_id;
  AppIdBuilder(/*with_suffix=*/true, &app_id);
  *result =
      local_app_data
          .Append(base::FilePath::FromUTF8Unsafe(base::WideToUTF8(app_id)))
          .Append(FILE_PATH_LITERAL("User Data"));
  return true;
}

}  // namespace install_static
