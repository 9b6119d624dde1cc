#ifndef BASE_DEBUG_CRASH_LOGGING_H_
#define BASE_DEBUG_CRASH_LOGGING_H_

#include <cstddef>
#include <memory>
#include <string_view>

namespace base::debug {

// How many bytes a crash key's value may hold.
enum class CrashKeySize : size_t {
  Size32 = 32,
  Size256 = 256,
};

// A named value that crash reports carry. Allocated by the installed
// implementation, never freed.
struct CrashKeyString {
  constexpr CrashKeyString(const char name[], CrashKeySize size)
      : name(name), size(size) {}
  const char* const name;
  const CrashKeySize size;
};

// What stores the keys: the crash reporter of the process, or a recorder in
// tests.
class CrashKeyImplementation {
 public:
  virtual ~CrashKeyImplementation() = default;
  virtual CrashKeyString* Allocate(const char name[], CrashKeySize size) = 0;
  // `value` fits the key's size.
  virtual void Set(CrashKeyString* crash_key, std::string_view value) = 0;
  virtual void Clear(CrashKeyString* crash_key) = 0;
};

// A key named `name` (a literal: it is kept, not copied), or null while no
// implementation is installed. Setting and clearing a null key does
// nothing, so callers need not check.
CrashKeyString* AllocateCrashKeyString(const char name[], CrashKeySize size);
// Sets the key's value, cut to the key's size in bytes.
void SetCrashKeyString(CrashKeyString* crash_key, std::string_view value);
void ClearCrashKeyString(CrashKeyString* crash_key);

// Installs the implementation (null uninstalls). Keys allocated through the
// previous one must not be used afterwards.
void SetCrashKeyImplementation(std::unique_ptr<CrashKeyImplementation> impl);

}  // namespace base::debug

#endif  // BASE_DEBUG_CRASH_LOGGING_H_
