#ifndef BASE_CHECK_H_
#define BASE_CHECK_H_

#include "base/immediate_crash.h"

// CHECK stops the process silently when a programming invariant breaks. It is
// never used on outside input. DCHECK is compiled only into debug builds.
#define CHECK(condition)                \
  do {                                  \
    if (!(condition)) [[unlikely]]      \
      ::base::ImmediateCrash();         \
  } while (0)

#if defined(NDEBUG)
#define DCHECK(condition) \
  do {                    \
    (void)sizeof(!(condition)); \
  } while (0)
#define DCHECK_IS_ON() 0
#else
#define DCHECK(condition) CHECK(condition)
#define DCHECK_IS_ON() 1
#endif

#define NOTREACHED() ::base::ImmediateCrash()

#endif  // BASE_CHECK_H_
