#include "base/time/time.h"

#include <chrono>

namespace base {

TimeTicks TimeTicks::Now() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  // Offset by one so that a real reading is never the null value.
  return TimeTicks() +
         Microseconds(
             std::chrono::duration_cast<std::chrono::microseconds>(since)
                 .count() +
             1);
}

}  // namespace base
