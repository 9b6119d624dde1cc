/*
 * Implements the model-asset file calls with the Win32 API, converting its file times and split
 * sizes into plain 64-bit values.
 */
#include <windows.h>

#include "services/on_device_model/public/cpp/model_assets.h"

namespace on_device_model::internal {

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeToUnixEpoch = 116444736000000000LL;

}  // namespace

std::optional<ModelFileInfo> GetModelFileInfo(const base::FilePath& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!::GetFileAttributesExW(path.value().c_str(), GetFileExInfoStandard,
                              &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  // FILETIME comes as two 32-bit halves, which the union joins into one number.
  ULARGE_INTEGER written;
  written.LowPart = data.ftLastWriteTime.dwLowDateTime;
  written.HighPart = data.ftLastWriteTime.dwHighDateTime;
  ModelFileInfo info;
  // 10000 steps of 100 ns make a millisecond: a time 10000000 steps past the 1970 point gives
  // 1000.
  info.modified_ms_since_epoch =
      (static_cast<int64_t>(written.QuadPart) - kFileTimeToUnixEpoch) / 10000;
  // The cast comes before the shift because the high half is only 32 bits wide. High 1 and low 5
  // give 4294967301.
  info.size =
      (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return info;
}

std::vector<base::FilePath::StringType> ListFileNames(
    const base::FilePath& dir) {
  std::vector<base::FilePath::StringType> names;
  WIN32_FIND_DATAW found = {};
  HANDLE find = ::FindFirstFileW(dir.Append(L"*").value().c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    return names;
  }
  // FindFirstFileW has already filled in the first entry, so it is handled before asking for the
  // next.
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      names.push_back(found.cFileName);
    }
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return names;
}

bool DeleteFileAt(const base::FilePath& path) {
  return ::DeleteFileW(path.value().c_str()) != 0;
}

}  // namespace on_device_model::internal
