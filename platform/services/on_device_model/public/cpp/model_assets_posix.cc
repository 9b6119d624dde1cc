/*
 * Implements the model-asset file calls with POSIX stat, directory and unlink functions.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/on_device_model/public/cpp/model_assets.h"

namespace on_device_model::internal {

std::optional<ModelFileInfo> GetModelFileInfo(const base::FilePath& path) {
  struct stat st = {};
  if (::stat(path.value().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  ModelFileInfo info;
  // Seconds and nanoseconds are joined into milliseconds, dropping the rest: 5 s and 123999999 ns
  // give 5123.
  info.modified_ms_since_epoch =
      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 +
      st.st_mtim.tv_nsec / 1000000;
  info.size = static_cast<uint64_t>(st.st_size);
  return info;
}

std::vector<base::FilePath::StringType> ListFileNames(
    const base::FilePath& dir) {
  std::vector<base::FilePath::StringType> names;
  DIR* listing = ::opendir(dir.value().c_str());
  if (!listing) {
    return names;
  }
  while (dirent* entry = ::readdir(listing)) {
    struct stat st = {};
    // stat follows symbolic links, so a link to a regular file is listed under the link's name.
    // Folders, including "." and "..", and entries that cannot be examined are left out.
    if (::stat(dir.Append(entry->d_name).value().c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
      names.push_back(entry->d_name);
    }
  }
  ::closedir(listing);
  return names;
}

bool DeleteFileAt(const base::FilePath& path) {
  return ::unlink(path.value().c_str()) == 0;
}

}  // namespace on_device_model::internal
