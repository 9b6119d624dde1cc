/*
 * Turns a functor and some leading arguments into a callback that takes the remaining ones.
 * BindOnce and BindRepeating both go through MakeCallback, which reads the signature from
 * FunctorTraits, drops the parameters already supplied and stores decayed copies in a shared
 * BindState. Running the callback enters that state through RunOnce or RunRepeating, and Invoke
 * then picks at compile time how to call the functor. The kOnce flag, fixed at creation, decides
 * whether bound values may be moved out.
 */
#ifndef BASE_FUNCTIONAL_BIND_H_
#define BASE_FUNCTIONAL_BIND_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/functional/callback.h"
#include "base/immediate_crash.h"
#include "base/memory/weak_ptr.h"

namespace base {

// Binds a raw receiver that the caller promises outlives the callback.
template <typename T>
class UnretainedWrapper {
 public:
  explicit UnretainedWrapper(T* p) : ptr_(p) {}
  T* get() const { return ptr_; }

 private:
  T* ptr_;
};

// Only a method's receiver is unwrapped, by UnwrapReceiver. Bound in any other position, the
// wrapper itself is passed to the functor.
template <typename T>
UnretainedWrapper<T> Unretained(T* p) {
  return UnretainedWrapper<T>(p);
}

namespace internal {

template <typename... T>
struct TypeList {};

// Removes the first N types: DropTypes<1, TypeList<int, char>> steps to DropTypes<0,
// TypeList<char>> and gives TypeList<char>. If N exceeds the length of the list no definition
// matches, so binding too many arguments fails to compile.
template <std::size_t N, typename List>
struct DropTypes;
template <typename... T>
struct DropTypes<0, TypeList<T...>> {
  using Type = TypeList<T...>;
};
// Without N > 0, a zero count with a non-empty list would match both specializations and be
// ambiguous.
template <std::size_t N, typename First, typename... Rest>
requires(N > 0) struct DropTypes<N, TypeList<First, Rest...>> {
  using Type = typename DropTypes<N - 1, TypeList<Rest...>>::Type;
};

template <typename T>
struct IsWeakPtr : std::false_type {};
template <typename T>
struct IsWeakPtr<WeakPtr<T>> : std::true_type {};

template <typename T>
struct IsOnceCallback : std::false_type {};
template <typename S>
struct IsOnceCallback<OnceCallback<S>> : std::true_type {};

template <typename T>
struct IsRepeatingCallback : std::false_type {};
template <typename S>
struct IsRepeatingCallback<RepeatingCallback<S>> : std::true_type {};

// What a functor returns and which parameters it takes. A method's receiver
// counts as its first parameter.
template <typename F, typename = void>
struct FunctorTraits;

template <typename R, typename... A>
struct FunctorTraits<R (*)(A...)> {
  using ReturnType = R;
  using Params = TypeList<A...>;
  static constexpr bool kIsMethod = false;
};
template <typename R, typename... A>
struct FunctorTraits<R (*)(A...) noexcept> : FunctorTraits<R (*)(A...)> {};

template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...)> {
  using ReturnType = R;
  using Params = TypeList<C*, A...>;
  static constexpr bool kIsMethod = true;
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) const> {
  using ReturnType = R;
  using Params = TypeList<const C*, A...>;
  static constexpr bool kIsMethod = true;
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) noexcept> : FunctorTraits<R (C::*)(A...)> {
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) const noexcept>
    : FunctorTraits<R (C::*)(A...) const> {};

template <typename R, typename... A>
struct FunctorTraits<OnceCallback<R(A...)>> {
  using ReturnType = R;
  using Params = TypeList<A...>;
  static constexpr bool kIsMethod = false;
};
template <typename R, typename... A>
struct FunctorTraits<RepeatingCallback<R(A...)>>
    : FunctorTraits<OnceCallback<R(A...)>> {};

// Lambdas and other objects with one non-template call operator.
template <typename Op>
struct CallOperatorTraits;
// The class is left out of Params, unlike for a method, because the object being called is the
// functor itself and takes no bound slot.
template <typename R, typename C, typename... A>
struct CallOperatorTraits<R (C::*)(A...)> {
  using ReturnType = R;
  using Params = TypeList<A...>;
};
template <typename R, typename C, typename... A>
struct CallOperatorTraits<R (C::*)(A...) const>
    : CallOperatorTraits<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct CallOperatorTraits<R (C::*)(A...) noexcept>
    : CallOperatorTraits<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct CallOperatorTraits<R (C::*)(A...) const noexcept>
    : CallOperatorTraits<R (C::*)(A...)> {};

// Taking the address of operator() fails for a generic lambda or an overloaded operator, which
// removes this case and leaves such a functor without traits, a compile error.
template <typename F>
struct FunctorTraits<F, std::void_t<decltype(&F::operator())>>
    : CallOperatorTraits<decltype(&F::operator())> {
  static constexpr bool kIsMethod = false;
};

template <typename T>
decltype(auto) UnwrapReceiver(T& receiver) {
  using D = std::decay_t<T>;
  if constexpr (std::is_pointer_v<D>)
    return receiver;
  else
    return receiver.get();
}

// kOnce: made by BindOnce. Such a state is only ever run once, so it may
// move its bound arguments out and need not be copyable.
template <bool kOnce,
          typename R,
          typename UnboundList,
          typename F,
          typename... Bound>
class BindState;

template <bool kOnce,
          typename R,
          typename... Unbound,
          typename F,
          typename... Bound>
class BindState<kOnce, R, TypeList<Unbound...>, F, Bound...> final
    : public BindStateBase<R, Unbound...> {
 public:
  static constexpr bool kIsMethod = FunctorTraits<F>::kIsMethod;
  // Looks at the first bound value only, and only for methods. A WeakPtr passed to a lambda or as
  // a later argument is an ordinary value and does not cancel the callback.
  static constexpr bool kIsWeakMethod = [] {
    if constexpr (kIsMethod && sizeof...(Bound) > 0)
      return IsWeakPtr<std::tuple_element_t<0, std::tuple<Bound...>>>::value;
    else
      return false;
  }();
  // A run with a dead receiver returns early and has no value to give back.
  static_assert(!kIsWeakMethod || std::is_void_v<R>,
                "a method bound to a weak pointer must return void");

  template <typename FF, typename... BB>
  explicit BindState(FF&& f, BB&&... b)
      : functor_(std::forward<FF>(f)), bound_(std::forward<BB>(b)...) {}

  R RunOnce(Unbound&&... args) override {
    return Invoke<kOnce>(std::index_sequence_for<Bound...>(),
                         std::forward<Unbound>(args)...);
  }
  R RunRepeating(Unbound&&... args) override {
    // Decided at compile time because the body of a virtual function is normally instantiated even
    // if never called, and Invoke<false> would not compile for a functor that takes a bound
    // std::unique_ptr by value.
    if constexpr (kOnce) {
      // A once state never backs a repeating callback.
      ImmediateCrash();
    } else {
      return Invoke<false>(std::index_sequence_for<Bound...>(),
                           std::forward<Unbound>(args)...);
    }
  }
  bool IsCancelled() const override {
    if constexpr (kIsWeakMethod)
      return !std::get<0>(bound_);
    else if constexpr (IsOnceCallback<F>::value ||
                       IsRepeatingCallback<F>::value)
      return functor_.IsCancelled();
    else
      return false;
  }

 private:
  // Yields T&& or T& without a copy. In the lvalue case a functor taking a non-const reference
  // changes the stored value, and later runs see the change.
  template <bool kMove, typename T>
  static decltype(auto) Pass(T& value) {
    if constexpr (kMove)
      return std::move(value);
    else
      return (value);
  }

  template <bool kMove, std::size_t... I>
  R Invoke(std::index_sequence<I...>, Unbound&&... args) {
    if constexpr (kIsWeakMethod) {
      if (!std::get<0>(bound_))
        return;
    }
    // Callbacks have no call operator for std::invoke to use, so they go through Run.
    // BindRepeating refuses a OnceCallback, so this branch serves once states only.
    if constexpr (IsOnceCallback<F>::value) {
      return std::move(functor_).Run(Pass<kMove>(std::get<I>(bound_))...,
                                     std::forward<Unbound>(args)...);
    } else if constexpr (IsRepeatingCallback<F>::value) {
      return functor_.Run(Pass<kMove>(std::get<I>(bound_))...,
                          std::forward<Unbound>(args)...);
    } else if constexpr (kIsMethod) {
      return InvokeMethod<kMove>(std::index_sequence<I...>(),
                                 std::forward<Unbound>(args)...);
    } else if constexpr (kMove) {
      return std::invoke(std::move(functor_), std::move(std::get<I>(bound_))...,
                         std::forward<Unbound>(args)...);
    } else {
      return std::invoke(functor_, std::get<I>(bound_)...,
                         std::forward<Unbound>(args)...);
    }
  }

  // Splitting off First keeps the receiver out of the argument list. With a method bound to a
  // pointer and 10, the indexes are 0 and 1: element 0 becomes the receiver and element 1 the
  // argument.
  template <bool kMove, std::size_t First, std::size_t... I>
  R InvokeMethod(std::index_sequence<First, I...>, Unbound&&... args) {
    // The receiver is not moved even when kMove is set, so one that owns its object stays in
    // bound_ and keeps it alive during the call.
    auto* receiver = UnwrapReceiver(std::get<0>(bound_));
    return (receiver->*functor_)(Pass<kMove>(std::get<I>(bound_))...,
                                 std::forward<Unbound>(args)...);
  }

  F functor_;
  std::tuple<Bound...> bound_;
};

template <template <typename> class CallbackType,
          typename R,
          typename UnboundList>
struct CallbackFor;
template <template <typename> class CallbackType, typename R, typename... U>
struct CallbackFor<CallbackType, R, TypeList<U...>> {
  using Type = CallbackType<R(U...)>;
};

// For BindOnce(&Add, 2) with int Add(int, int), Params is TypeList<int, int>, one type is dropped
// and the result is OnceCallback<int(int)>. Parameters are dropped by count alone; a bound value
// of the wrong type is caught only where Invoke makes the call.
template <bool kOnce,
          template <typename>
          class CallbackType,
          typename F,
          typename... Bound>
auto MakeCallback(F&& f, Bound&&... bound) {
  using Functor = std::decay_t<F>;
  using Traits = FunctorTraits<Functor>;
  using R = typename Traits::ReturnType;
  // InvokeMethod takes the receiver from bound_, so it cannot be left as a parameter of the
  // resulting callback.
  static_assert(!Traits::kIsMethod || sizeof...(Bound) > 0,
                "a method needs its receiver bound");
  using Unbound =
      typename DropTypes<sizeof...(Bound), typename Traits::Params>::Type;
  using State = BindState<kOnce, R, Unbound, Functor, std::decay_t<Bound>...>;
  using Result = typename CallbackFor<CallbackType, R, Unbound>::Type;
  return Result(std::make_shared<State>(std::forward<F>(f),
                                        std::forward<Bound>(bound)...));
}

}  // namespace internal

// Binds leading arguments of a function, method, lambda or callback. A
// method bound to a WeakPtr receiver does nothing once the pointer is
// invalidated. BindOnce moves bound arguments into the call.
template <typename F, typename... Bound>
auto BindOnce(F&& f, Bound&&... bound) {
  return internal::MakeCallback<true, OnceCallback>(
      std::forward<F>(f), std::forward<Bound>(bound)...);
}

template <typename F, typename... Bound>
auto BindRepeating(F&& f, Bound&&... bound) {
  // Running a once callback empties it, so a second run would fail its CHECK.
  static_assert(!internal::IsOnceCallback<std::decay_t<F>>::value,
                "a once callback cannot become a repeating one");
  return internal::MakeCallback<false, RepeatingCallback>(
      std::forward<F>(f), std::forward<Bound>(bound)...);
}

}  // namespace base

#endif  // BASE_FUNCTIONAL_BIND_H_
