#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "base/logging.h"
#include "services/on_device_model/kestrel/kestrel_litert_model_creation.h"

// The backend ships for Windows; elsewhere the same steps use the POSIX
// equivalents, so the platform-independent paths can run in tests.
namespace on_device_model::kestrel::internal {

bool IsValidPlatformFile(DidiveMLPlatformFile file) {
  return file >= 0;
}

int DescriptorFromPlatformFile(DidiveMLPlatformFile file, bool read_write) {
  return ::fcntl(file, F_DUPFD_CLOEXEC, 0);
}

std::string FinalPathOfPlatformFile(DidiveMLPlatformFile file) {
  if (!IsValidPlatformFile(file)) {
    return std::string();
  }
  std::string link = "/proc/self/fd/" + std::to_string(file);
  std::string buffer(PATH_MAX, '\0');
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
    return std::string();
  }
  buffer.resize(static_cast<size_t>(length));
  return buffer;
}

bool ReplaceWithHardLink(const base::FilePath& link,
                         const std::string& target) {
  ::unlink(link.value().c_str());
  return ::link(target.c_str(), link.value().c_str()) == 0;
}

uint32_t CurrentProcessId() {
  return static_cast<uint32_t>(::getpid());
}

int DuplicateDescriptor(int fd) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void CloseDescriptor(int fd) {
  if (fd >= 0) {
    ::close(fd);
  }
}

bool LoadGpuRuntimeLibraries(const base::FilePath& dir) {
  // No library search path to extend here; each library is loaded by its
  // full path.
  bool all_loaded = true;
  for (const char* library : kGpuRuntimeLibraries) {
    const base::FilePath path = dir.Append(library);
    // dlopen() gives no error number: a file that cannot be read reports
    // its errno, one that does not load reports 0.
    const int error = ::access(path.value().c_str(), R_OK) == 0 ? 0 : errno;
    if (::dlopen(path.value().c_str(), RTLD_NOW | RTLD_LOCAL)) {
      VLOG(1) << "[kestrel-grammar] GPU: preloaded " << path.value();
    } else {
      LOG(ERROR) << "[kestrel-grammar] GPU: preload FAILED " << path.value()
                 << " : err=" << error;
      all_loaded = false;
    }
  }
  return all_loaded;
}

}  // namespace on_device_model::kestrel::internal
