#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_FUNCTIONAL_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_FUNCTIONAL_H_

#include <type_traits>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"

namespace WTF {

// The engine's binding: base::BindOnce, and a method bound to a heap object
// through a weak persistent handle does nothing once the object is gone.
template <typename F, typename... Bound>
auto BindOnce(F&& functor, Bound&&... bound) {
  return base::BindOnce(std::forward<F>(functor),
                        std::forward<Bound>(bound)...);
}

template <typename T, typename... Params, typename... Bound>
requires(sizeof...(Params) == sizeof...(Bound)) base::OnceClosure
    BindOnce(void (T::*method)(Params...),
             blink::WeakPersistent<T> receiver,
             Bound&&... bound) {
  return base::BindOnce(
      [](void (T::*method)(Params...), blink::WeakPersistent<T> receiver,
         std::decay_t<Bound>... args) {
        if (T* object = receiver.Get())
          (object->*method)(std::move(args)...);
      },
      method, std::move(receiver), std::forward<Bound>(bound)...);
}

}  // namespace WTF

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_FUNCTIONAL_H_
