#ifndef BASE_SEQUENCE_CHECKER_H_
#define BASE_SEQUENCE_CHECKER_H_

#include "base/check.h"
#include "base/sequence_token.h"

// Checks that an object is used on one sequence only. Declare a checker
// as a member and check it in each method:
//
//   class Pump {
//    public:
//     void Run() { DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_); }
//    private:
//     SEQUENCE_CHECKER(sequence_checker_);
//   };
//
// A checker is bound to the sequence it is created on: that of the
// thread's current default task runner, or the thread itself where there
// is none. DETACH_FROM_SEQUENCE unbinds it, and the next check binds it to
// the sequence it runs on (for objects made on one sequence and used on
// another). Where debug checks are off the macros compile to nothing and
// the member takes no space.

namespace base {

class SequenceCheckerImpl {
 public:
  SequenceCheckerImpl();
  // A move carries the binding; the source is left unbound.
  SequenceCheckerImpl(SequenceCheckerImpl&& other);
  SequenceCheckerImpl& operator=(SequenceCheckerImpl&& other);
  ~SequenceCheckerImpl();

  // True on the bound sequence; an unbound checker binds here and is true.
  bool CalledOnValidSequence() const;
  void DetachFromSequence();

 private:
  internal::TokenBinding binding_;
};

class SequenceCheckerDoNothing {
 public:
  bool CalledOnValidSequence() const { return true; }
  void DetachFromSequence() {}
};

#if DCHECK_IS_ON()
using SequenceChecker = SequenceCheckerImpl;
#else
using SequenceChecker = SequenceCheckerDoNothing;
#endif

}  // namespace base

#if DCHECK_IS_ON()
#define SEQUENCE_CHECKER(name) ::base::SequenceChecker name
#define DCHECK_CALLED_ON_VALID_SEQUENCE(name, ...) \
  DCHECK((name).CalledOnValidSequence())           \
      << "used off the sequence it is bound to. " __VA_ARGS__
#define DETACH_FROM_SEQUENCE(name) (name).DetachFromSequence()
#else
#define SEQUENCE_CHECKER(name) static_assert(true, "")
#define DCHECK_CALLED_ON_VALID_SEQUENCE(name, ...) \
  KESTREL_EAT_CHECK_STREAM(true)
#define DETACH_FROM_SEQUENCE(name) static_cast<void>(0)
#endif

#endif  // BASE_SEQUENCE_CHECKER_H_
