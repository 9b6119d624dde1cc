#ifndef BASE_CHECK_H_
#define BASE_CHECK_H_

#include <ostream>
#include <sstream>

#include "base/immediate_crash.h"

// CHECK stops the process when a programming invariant breaks; it is never
// used on outside input. DCHECK states an invariant that only builds with
// debug checks verify: debug builds, and every build configured with
// KESTREL_DCHECK_ALWAYS_ON (which defines DCHECK_ALWAYS_ON; the test and run
// commands build that way). Both accept a streamed message:
//
//   DCHECK(queue_.empty()) << "stopped with " << queue_.size() << " left";
//
// A failed DCHECK writes "Check failed: <condition>. <message>" with its file
// and line to stderr, then crashes. A failed CHECK does the same where debug
// checks are on and crashes silently where they are off.
#if defined(NDEBUG) && !defined(DCHECK_ALWAYS_ON)
#define DCHECK_IS_ON() 0
#else
#define DCHECK_IS_ON() 1
#endif

namespace logging {

// Collects the message of a failed check; its destructor writes it and ends
// the process.
class CheckError {
 public:
  CheckError(const char* file, int line, const char* condition);
  CheckError(const CheckError&) = delete;
  CheckError& operator=(const CheckError&) = delete;
  [[noreturn]] ~CheckError();

  std::ostream& stream() { return stream_; }

 private:
  std::ostringstream stream_;
};

// Swallows a stream expression, so a check can be one expression.
class CheckVoidify {
 public:
  void operator&(std::ostream&) {}
  void operator&(const std::ostream&) {}
};

// Takes the streamed message of a check that is compiled out.
class NullStream : public std::ostream {
 public:
  NullStream() : std::ostream(nullptr) {}
};

// Ends the process; where debug checks are on it first says where.
[[noreturn]] void NotReached(const char* file, int line);

}  // namespace logging

// Evaluates `condition` once; only on failure is the message built.
#define KESTREL_CHECK_STREAM(condition) \
  (condition)                           \
      ? (void)0                         \
      : ::logging::CheckVoidify() &     \
            ::logging::CheckError(__FILE__, __LINE__, #condition).stream()

// Compiles `condition` and the message without evaluating either.
#define KESTREL_EAT_CHECK_STREAM(condition) \
  true || (condition) ? (void)0             \
                      : ::logging::CheckVoidify() & ::logging::NullStream()

#if DCHECK_IS_ON()
#define CHECK(condition) KESTREL_CHECK_STREAM(condition)
#define DCHECK(condition) KESTREL_CHECK_STREAM(condition)
#else
#define CHECK(condition)                                                \
  (condition) ? (void)0                                                 \
              : (::base::ImmediateCrash(), ::logging::CheckVoidify()) & \
                    ::logging::NullStream()
#define DCHECK(condition) KESTREL_EAT_CHECK_STREAM(condition)
#endif

#define CHECK_EQ(a, b) CHECK((a) == (b))
#define CHECK_NE(a, b) CHECK((a) != (b))
#define CHECK_LE(a, b) CHECK((a) <= (b))
#define CHECK_LT(a, b) CHECK((a) < (b))
#define CHECK_GE(a, b) CHECK((a) >= (b))
#define CHECK_GT(a, b) CHECK((a) > (b))
#define DCHECK_EQ(a, b) DCHECK((a) == (b))
#define DCHECK_NE(a, b) DCHECK((a) != (b))
#define DCHECK_LE(a, b) DCHECK((a) <= (b))
#define DCHECK_LT(a, b) DCHECK((a) < (b))
#define DCHECK_GE(a, b) DCHECK((a) >= (b))
#define DCHECK_GT(a, b) DCHECK((a) > (b))

// Marks code that must never run.
#define NOTREACHED() ::logging::NotReached(__FILE__, __LINE__)

#endif  // BASE_CHECK_H_
