#ifndef BASE_IMMEDIATE_CRASH_H_
#define BASE_IMMEDIATE_CRASH_H_

namespace base {

// Ends the process at once without printing anything.
[[noreturn]] inline void ImmediateCrash() {
  __builtin_trap();
}

}  // namespace base

#endif  // BASE_IMMEDIATE_CRASH_H_
