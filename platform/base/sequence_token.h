#ifndef BASE_SEQUENCE_TOKEN_H_
#define BASE_SEQUENCE_TOKEN_H_

#include <atomic>
#include <cstdint>

namespace base::internal {

// A number that names the sequence the calling code runs on: that of the
// thread's current default task runner, or, on a thread without one, of
// the thread itself. Never 0; never reused within the process.
uint64_t CurrentSequenceToken();

// A number that names the calling thread. Never 0; never reused.
uint64_t CurrentThreadToken();

// A fresh number for a new sequence.
uint64_t NewSequenceToken();

// What the sequence and thread checkers share: a token that binds to the
// caller's token at construction, or after Detach at the next check.
class TokenBinding {
 public:
  using CurrentToken = uint64_t (*)();

  explicit TokenBinding(CurrentToken current)
      : current_(current), token_(current()) {}
  // A move carries the binding; the source is left unbound.
  TokenBinding(TokenBinding&& other)
      : current_(other.current_), token_(other.token_.exchange(0)) {}
  TokenBinding& operator=(TokenBinding&& other) {
    token_.store(other.token_.exchange(0));
    return *this;
  }

  // True for the bound token; an unbound binding binds here and is true.
  bool BindOrMatch() const {
    const uint64_t current = current_();
    uint64_t bound = 0;
    if (token_.compare_exchange_strong(bound, current))
      return true;
    return bound == current;
  }
  void Detach() { token_.store(0); }

 private:
  const CurrentToken current_;
  // 0 while unbound.
  mutable std::atomic<uint64_t> token_;
};

}  // namespace base::internal

#endif  // BASE_SEQUENCE_TOKEN_H_
