/*
 * Forwards crash key calls to the one installed implementation and drops them while there is none,
 * so callers can record values whether or not one is installed.
 */
#include "base/debug/crash_logging.h"

#include <utility>

namespace base::debug {
namespace {

CrashKeyImplementation* g_crash_key_impl = nullptr;

}  // namespace

CrashKeyString* AllocateCrashKeyString(const char name[], CrashKeySize size) {
  if (!g_crash_key_impl) {
    return nullptr;
  }
  return g_crash_key_impl->Allocate(name, size);
}

void SetCrashKeyString(CrashKeyString* crash_key, std::string_view value) {
  if (!g_crash_key_impl || !crash_key) {
    return;
  }
  // The enumerator's value is the byte limit itself: with Size32 a 40-byte value loses its last 8
  // bytes, and a shorter one passes whole.
  const size_t limit = static_cast<size_t>(crash_key->size);
  g_crash_key_impl->Set(crash_key, value.substr(0, limit));
}

void ClearCrashKeyString(CrashKeyString* crash_key) {
  if (!g_crash_key_impl || !crash_key) {
    return;
  }
  g_crash_key_impl->Clear(crash_key);
}

void SetCrashKeyImplementation(std::unique_ptr<CrashKeyImplementation> impl) {
  delete g_crash_key_impl;
  g_crash_key_impl = impl.release();
}

}  // namespace base::debug
