/*
 * Answers path keys from three sources in turn: the overrides, the system calls for this platform,
 * and the registered providers. Overrides and providers live in one registry behind a lock, which
 * is held just long enough to read or change them, never during a system call or a provider. Get()
 * collects its answer in a local path and hands it over at the end, so a failed lookup leaves the
 * caller's path as it was.
 */
#include "base/path_service.h"

#include <map>
#include <string>
#include <vector>

#include "base/check.h"
#include "base/synchronization/lock.h"

#if defined(_WIN32)
#include <windows.h>

#include <shlobj.h>
#else
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace base {

namespace {

// Long paths on Windows and deep trees elsewhere can exceed the classic
// limits; buffers grow up to this many characters.
constexpr size_t kMaxPathLength = 1 << 16;

#if defined(_WIN32)

// A null `module` means the program's own executable. The buffer starts at MAX_PATH (260)
// characters and doubles while the name does not fit; the last size tried is 33280, since the
// next, 66560, is over the limit.
bool GetModulePath(HMODULE module, FilePath* result) {
  std::wstring buffer(MAX_PATH, L'\0');
  while (buffer.size() <= kMaxPathLength) {
    const DWORD length = ::GetModuleFileNameW(
        module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0)
      return false;
    // A full buffer means the name was cut short.
    if (length < buffer.size()) {
      buffer.resize(length);
      *result = FilePath(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
  return false;
}

// Any object in this module will do to find it.
constexpr char kModuleAnchor = 0;

HMODULE GetThisModule() {
  HMODULE module = nullptr;
  // With the FROM_ADDRESS flag the name argument is read as an address inside the module.
  // UNCHANGED_REFCOUNT means the handle is borrowed and must not be freed.
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&kModuleAnchor),
                            &module)) {
    return nullptr;
  }
  return module;
}

// Runs one of the "DWORD F(DWORD size, LPWSTR buffer)" functions, which
// return the length written, or the size needed when the buffer is too small.
template <typename Function>
bool GetSizedString(Function function, std::wstring* out) {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  // The string can grow between two calls, for example when another thread changes the current
  // directory, so the size just reported may already be too small. Three attempts bound the loop.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length =
        function(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0 || length > kMaxPathLength)
      return false;
    // On success the length leaves out the terminator, so it is below the buffer size. A size that
    // is needed includes the terminator, so it is above the buffer size.
    if (length < buffer.size()) {
      buffer.resize(length);
      *out = std::move(buffer);
      return true;
    }
    buffer.resize(length + 1);
  }
  return false;
}

bool GetPath(int key, FilePath* result) {
  switch (key) {
    case FILE_EXE:
      return GetModulePath(nullptr, result);
    case FILE_MODULE: {
      HMODULE module = GetThisModule();
      return module && GetModulePath(module, result);
    }
    case DIR_TEMP: {
      std::wstring path;
      if (!GetSizedString(
              [](DWORD size, LPWSTR buffer) {
                return ::GetTempPathW(size, buffer);
              },
              &path)) {
        return false;
      }
      *result = FilePath(path).StripTrailingSeparators();
      return true;
    }
    case DIR_CURRENT: {
      std::wstring path;
      if (!GetSizedString(
              [](DWORD size, LPWSTR buffer) {
                return ::GetCurrentDirectoryW(size, buffer);
              },
              &path)) {
        return false;
      }
      *result = FilePath(path).StripTrailingSeparators();
      return true;
    }
    case DIR_LOCAL_APP_DATA: {
      wchar_t buffer[MAX_PATH + 1] = {};
      if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr,
                                    SHGFP_TYPE_CURRENT, buffer))) {
        return false;
      }
      *result = FilePath(buffer).StripTrailingSeparators();
      return true;
    }
  }
  return false;
}

#else  // !defined(_WIN32)

bool GetExePath(FilePath* result) {
  // readlink() writes no terminator, so the returned length is the sole mark of where the path
  // ends.
  std::string buffer(PATH_MAX, '\0');
  while (buffer.size() <= kMaxPathLength) {
    const ssize_t length =
        ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0)
      return false;
    // readlink() does not say when it truncated; a full buffer may have.
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      *result = FilePath(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
  return false;
}

bool GetPath(int key, FilePath* result) {
  switch (key) {
    case FILE_EXE:
    case FILE_MODULE:
      // This code is linked into the program itself.
      return GetExePath(result);
    case DIR_TEMP: {
      // An empty TMPDIR counts as unset and gives /tmp.
      const char* tmpdir = ::getenv("TMPDIR");
      *result = FilePath(tmpdir && *tmpdir ? tmpdir : "/tmp")
                    .StripTrailingSeparators();
      return true;
    }
    case DIR_CURRENT: {
      std::string buffer(PATH_MAX, '\0');
      while (buffer.size() <= kMaxPathLength) {
        if (::getcwd(buffer.data(), buffer.size())) {
          // getcwd() ends the path with a NUL but does not return its length; the rest of the
          // buffer is cut off there.
          buffer.resize(buffer.find('\0'));
          *result = FilePath(buffer);
          return true;
        }
        // ERANGE alone means the buffer was too small. A larger one would not help with other
        // errors, such as a current directory that has been deleted.
        if (errno != ERANGE)
          return false;
        buffer.resize(buffer.size() * 2);
      }
      return false;
    }
  }
  return false;
}

#endif  // defined(_WIN32)

// Answers keys in [key_start, key_end). Ranges may overlap; the order in the registry then
// decides.
struct Provider {
  PathService::ProviderFunc func;
  int key_start;
  int key_end;
};

// `lock` guards both containers.
struct Registry {
  Lock lock;
  std::map<int, FilePath> overrides;
  // The most recently registered first.
  std::vector<Provider> providers;
};

Registry& GetRegistry() {
  // Never deleted, so lookups still work while static objects are destroyed at exit.
  static Registry* registry = new Registry;
  return *registry;
}

bool GetFromProviders(int key, FilePath* result) {
  std::vector<Provider> providers;
  {
    Registry& registry = GetRegistry();
    AutoLock hold(registry.lock);
    // Works on a copy, so a provider registered during the loop does not disturb it; that one is
    // first asked in the next lookup.
    providers = registry.providers;
  }
  // Providers run without the lock: they may look up other keys.
  for (const Provider& provider : providers) {
    // A provider that returns false does not end the search: an older one whose range also holds
    // the key is asked next.
    if (key >= provider.key_start && key < provider.key_end &&
        provider.func(key, result)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// static
bool PathService::Get(int key, FilePath* result) {
  {
    Registry& registry = GetRegistry();
    AutoLock hold(registry.lock);
    auto it = registry.overrides.find(key);
    if (it != registry.overrides.end()) {
      *result = it->second;
      return true;
    }
  }
  FilePath path;
  switch (key) {
    // The folder comes from GetPath(), not Get(), so an override of FILE_EXE does not move
    // DIR_EXE; each key needs its own override. The same holds for FILE_MODULE and DIR_MODULE.
    case DIR_EXE:
      if (!GetPath(FILE_EXE, &path))
        return false;
      path = path.DirName();
      break;
    case DIR_MODULE:
      if (!GetPath(FILE_MODULE, &path))
        return false;
      path = path.DirName();
      break;
    default:
      // Providers are asked for keys GetPath() does not know, and also for base keys the system
      // failed to answer. DIR_LOCAL_APP_DATA outside Windows is such a key.
      if (!GetPath(key, &path) && !GetFromProviders(key, &path))
        return false;
      break;
  }
  // A provider that returns true but leaves the path empty counts as a failure.
  if (path.empty())
    return false;
  *result = std::move(path);
  return true;
}

// static
void PathService::RegisterProvider(ProviderFunc provider,
                                   int key_start,
                                   int key_end) {
  DCHECK(provider);
  DCHECK_LT(key_start, key_end);
  Registry& registry = GetRegistry();
  AutoLock hold(registry.lock);
  // Inserted at the front, because GetFromProviders() asks from the beginning and the newest must
  // come first.
  registry.providers.insert(registry.providers.begin(),
                            Provider{provider, key_start, key_end});
}

// static
bool PathService::Override(int key, const FilePath& path) {
  if (!path.IsAbsolute())
    return false;
  Registry& registry = GetRegistry();
  AutoLock hold(registry.lock);
  // Replaces an earlier override of the same key; the old one is not kept to go back to.
  registry.overrides[key] = path.StripTrailingSeparators();
  return true;
}

// static
bool PathService::RemoveOverrideForTests(int key) {
  Registry& registry = GetRegistry();
  AutoLock hold(registry.lock);
  return registry.overrides.erase(key) > 0;
}

// static
FilePath PathService::CheckedGet(int key) {
  FilePath path;
  CHECK(Get(key, &path));
  return path;
}

}  // namespace base
