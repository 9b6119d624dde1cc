#ifndef BASE_THREADING_THREAD_CHECKER_H_
#define BASE_THREADING_THREAD_CHECKER_H_

#include "base/check.h"
#include "base/sequence_token.h"

// Checks that an object is used on one thread only; the thread form of
// base/sequence_checker.h, for objects that need their thread itself (its
// thread-local state, its blocking calls). A checker is bound to the thread
// it is created on; DETACH_FROM_THREAD unbinds it until its next check.
// Where debug checks are off the macros compile to nothing.

namespace base {

class ThreadCheckerImpl {
 public:
  ThreadCheckerImpl();
  // A move carries the binding; the source is left unbound.
  ThreadCheckerImpl(ThreadCheckerImpl&& other);
  ThreadCheckerImpl& operator=(ThreadCheckerImpl&& other);
  ~ThreadCheckerImpl();

  // True on the bound thread; an unbound checker binds here and is true.
  bool CalledOnValidThread() const;
  void DetachFromThread();

 private:
  internal::TokenBinding binding_;
};

class ThreadCheckerDoNothing {
 public:
  bool CalledOnValidThread() const { return true; }
  void DetachFromThread() {}
};

#if DCHECK_IS_ON()
using ThreadChecker = ThreadCheckerImpl;
#else
using ThreadChecker = ThreadCheckerDoNothing;
#endif

}  // namespace base

#if DCHECK_IS_ON()
#define THREAD_CHECKER(name) ::base::ThreadChecker name
#define DCHECK_CALLED_ON_VALID_THREAD(name, ...) \
  DCHECK((name).CalledOnValidThread())           \
      << "used off the thread it is bound to. " __VA_ARGS__
#define DETACH_FROM_THREAD(name) (name).DetachFromThread()
#else
#define THREAD_CHECKER(name) static_assert(true, "")
#define DCHECK_CALLED_ON_VALID_THREAD(name, ...) KESTREL_EAT_CHECK_STREAM(true)
#define DETACH_FROM_THREAD(name) static_cast<void>(0)
#endif

#endif  // BASE_THREADING_THREAD_CHECKER_H_
