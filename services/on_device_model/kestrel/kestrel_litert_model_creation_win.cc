/*
 * Carries out the file, link and library steps of model creation with Win32 and C runtime calls.
 * Handles passed in stay with the caller: descriptors are made from duplicates, and paths are only
 * read from them. Failures come back as -1, false or an empty string, and the caller picks the
 * fallback.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "services/on_device_model/kestrel/kestrel_litert_model_choices.h"
#include "services/on_device_model/kestrel/kestrel_litert_model_creation.h"

namespace on_device_model::kestrel::internal {

bool IsValidPlatformFile(DidiveMLPlatformFile file) {
  return file != INVALID_HANDLE_VALUE;
}

// The descriptor takes over the duplicate handle, so closing it later closes the duplicate too.
// Access rights come from `file` itself; read_write only sets the C runtime's flags.
int DescriptorFromPlatformFile(DidiveMLPlatformFile file, bool read_write) {
  HANDLE duplicate = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), file, ::GetCurrentProcess(),
                         &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return -1;
  }
  const int flags = (read_write ? _O_RDWR : _O_RDONLY) | _O_BINARY;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(duplicate), flags);
  if (fd < 0) {
    ::CloseHandle(duplicate);
  }
  return fd;
}

std::string FinalPathOfPlatformFile(DidiveMLPlatformFile file) {
  if (!IsValidPlatformFile(file)) {
    return std::string();
  }
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  // Called with no buffer, it returns the size including the NUL; the second call returns the
  // length without it. For \\?\C:\m\a.bin that is 15, then 14, and the result is C:\m\a.bin.
  const DWORD needed = ::GetFinalPathNameByHandleW(file, nullptr, 0, kFlags);
  if (needed == 0) {
    return std::string();
  }
  std::wstring buffer(needed, L'\0');
  const DWORD written =
      ::GetFinalPathNameByHandleW(file, buffer.data(), needed, kFlags);
  // A result of `needed` or more means that the path grew between the calls and did not fit.
  if (written == 0 || written >= needed) {
    return std::string();
  }
  buffer.resize(written);
  return StripExtendedLengthPrefix(base::WideToUTF8(buffer));
}

// CreateHardLinkW fails if the name exists, so the old one is deleted first. That result is
// ignored, as there is often nothing to delete.
bool ReplaceWithHardLink(const base::FilePath& link,
                         const std::string& target) {
  ::DeleteFileW(link.value().c_str());
  return ::CreateHardLinkW(link.value().c_str(),
                           base::UTF8ToWide(target).c_str(), nullptr) != 0;
}

uint32_t CurrentProcessId() {
  return ::GetCurrentProcessId();
}

int DuplicateDescriptor(int fd) {
  return _dup(fd);
}

void CloseDescriptor(int fd) {
  if (fd >= 0) {
    _close(fd);
  }
}

// The folder must be added before the loop: the default search then includes it, so the libraries
// can find each other there. A failure does not stop the loop, so each bad library is logged.
bool LoadGpuRuntimeLibraries(const base::FilePath& dir) {
  const std::string dir_utf8 = dir.AsUTF8Unsafe();
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (::AddDllDirectory(dir.value().c_str())) {
    VLOG(1) << "[kestrel-grammar] GPU: DLL dir added " << dir_utf8;
  } else {
    LOG(ERROR) << "[kestrel-grammar] GPU: AddDllDirectory failed for "
               << dir_utf8;
  }
  bool all_loaded = true;
  for (const char* library : kGpuRuntimeLibraries) {
    const base::FilePath path =
        dir.Append(base::FilePath::FromUTF8Unsafe(library));
    // Loaded libraries stay loaded for the process.
    if (::LoadLibraryExW(path.value().c_str(), nullptr,
                         LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) {
      VLOG(1) << "[kestrel-grammar] GPU: preloaded " << path.AsUTF8Unsafe();
    } else {
      // Read at once, before the logging calls can change it.
      const DWORD error = ::GetLastError();
      LOG(ERROR) << "[kestrel-grammar] GPU: preload FAILED "
                 << path.AsUTF8Unsafe() << " : err=" << error;
      all_loaded = false;
    }
  }
  return all_loaded;
}

}  // namespace on_device_model::kestrel::internal
