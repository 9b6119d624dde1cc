#ifndef BASE_FUNCTIONAL_CALLBACK_H_
#define BASE_FUNCTIONAL_CALLBACK_H_

#include <cstddef>
#include <memory>
#include <utility>

#include "base/check.h"
#include "base/functional/callback_forward.h"

namespace base {

namespace internal {

// The type-erased state behind a callback: the functor and its bound
// arguments. `RunOnce` may move the bound arguments out; `RunRepeating`
// passes them as lvalues so the state can run again.
template <typename R, typename... Args>
class BindStateBase {
 public:
  virtual ~BindStateBase() = default;
  virtual R RunOnce(Args&&... args) = 0;
  virtual R RunRepeating(Args&&... args) = 0;
  // True when running would do nothing because a bound weak receiver is
  // gone. Asked on the receiver's sequence.
  virtual bool IsCancelled() const = 0;
};

template <typename R, typename... Args>
using BindStatePtr = std::shared_ptr<BindStateBase<R, Args...>>;

}  // namespace internal

// A callback that runs at most once: std::move(cb).Run(args...).
template <typename R, typename... Args>
class OnceCallback<R(Args...)> {
 public:
  using RunType = R(Args...);
  using ResultType = R;

  constexpr OnceCallback() = default;
  constexpr OnceCallback(std::nullptr_t) {}
  explicit OnceCallback(internal::BindStatePtr<R, Args...> state)
      : state_(std::move(state)) {}
  // A repeating callback converts; it keeps passing its bound arguments as
  // lvalues because other copies may still run.
  OnceCallback(RepeatingCallback<R(Args...)> other)
      : state_(std::move(other.state_)), repeating_(true) {}

  OnceCallback(OnceCallback&& other) noexcept
      : state_(std::move(other.state_)),
        repeating_(std::exchange(other.repeating_, false)) {}
  OnceCallback& operator=(OnceCallback&& other) noexcept {
    state_ = std::move(other.state_);
    repeating_ = std::exchange(other.repeating_, false);
    return *this;
  }
  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;

  bool is_null() const { return !state_; }
  explicit operator bool() const { return !!state_; }
  void Reset() { state_.reset(); }
  bool IsCancelled() const { return state_ && state_->IsCancelled(); }

  R Run(Args... args) && {
    CHECK(state_);
    auto state = std::move(state_);
    if (repeating_)
      return state->RunRepeating(std::forward<Args>(args)...);
    return state->RunOnce(std::forward<Args>(args)...);
  }

 private:
  internal::BindStatePtr<R, Args...> state_;
  bool repeating_ = false;
};

// A copyable callback that may run any number of times.
template <typename R, typename... Args>
class RepeatingCallback<R(Args...)> {
 public:
  using RunType = R(Args...);
  using ResultType = R;

  constexpr RepeatingCallback() = default;
  constexpr RepeatingCallback(std::nullptr_t) {}
  explicit RepeatingCallback(internal::BindStatePtr<R, Args...> state)
      : state_(std::move(state)) {}

  bool is_null() const { return !state_; }
  explicit operator bool() const { return !!state_; }
  void Reset() { state_.reset(); }
  bool IsCancelled() const { return state_ && state_->IsCancelled(); }

  R Run(Args... args) const {
    CHECK(state_);
    // Keep the state alive even if running destroys this callback.
    auto state = state_;
    return state->RunRepeating(std::forward<Args>(args)...);
  }

  friend bool operator==(const RepeatingCallback& a,
                         const RepeatingCallback& b) {
    return a.state_ == b.state_;
  }

 private:
  friend class OnceCallback<R(Args...)>;
  internal::BindStatePtr<R, Args...> state_;
};

}  // namespace base

#include "base/functional/bind.h"

#endif  // BASE_FUNCTIONAL_CALLBACK_H_
