#ifndef BASE_FUNCTIONAL_CALLBACK_HELPERS_H_
#define BASE_FUNCTIONAL_CALLBACK_HELPERS_H_

#include "base/functional/bind.h"
#include "base/functional/callback.h"

namespace base {

// Converts to a callback of any void signature that ignores its arguments.
class DoNothing {
 public:
  template <typename... Args>
  operator OnceCallback<void(Args...)>() const {
    return BindOnce([](Args...) {});
  }
  template <typename... Args>
  operator RepeatingCallback<void(Args...)>() const {
    return BindRepeating([](Args...) {});
  }
};

}  // namespace base

#endif  // BASE_FUNCTIONAL_CALLBACK_HELPERS_H_
