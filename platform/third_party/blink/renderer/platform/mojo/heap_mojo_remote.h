#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_MOJO_HEAP_MOJO_REMOTE_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_MOJO_HEAP_MOJO_REMOTE_H_

#include <utility>

#include "mojo/public/cpp/bindings/remote.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

// A mojo remote held by a heap object and tied to a window's execution
// context: it resets its connection when the context is destroyed (and
// binds no more after that) or when it is collected.
template <typename Interface>
class HeapMojoRemote {
  DISALLOW_NEW();

 public:
  explicit HeapMojoRemote(LocalDOMWindow* context)
      : wrapper_(MakeGarbageCollected<Wrapper>(context)) {}
  HeapMojoRemote(const HeapMojoRemote&) = delete;
  HeapMojoRemote& operator=(const HeapMojoRemote&) = delete;

  bool is_bound() const { return wrapper_->remote().is_bound(); }

  // Binds to a new pipe whose messages arrive on `runner`; once the
  // context is gone it stays unbound and the receiver is invalid.
  mojo::PendingReceiver<Interface> BindNewPipeAndPassReceiver(
      scoped_refptr<base::SingleThreadTaskRunner> runner) {
    if (wrapper_->context_destroyed())
      return mojo::PendingReceiver<Interface>();
    return wrapper_->remote().BindNewPipeAndPassReceiver(std::move(runner));
  }
  void set_disconnect_handler(base::OnceClosure handler) {
    wrapper_->remote().set_disconnect_handler(std::move(handler));
  }
  void reset() { wrapper_->remote().reset(); }

  typename Interface::Proxy_* get() const { return wrapper_->remote().get(); }
  typename Interface::Proxy_* operator->() const { return get(); }

  void Trace(Visitor* visitor) const { visitor->Trace(wrapper_); }

 private:
  class Wrapper final : public GarbageCollected<Wrapper>,
                        public ContextLifecycleObserver {
   public:
    explicit Wrapper(LocalDOMWindow* context) {
      if (!context || context->IsContextDestroyed())
        context_destroyed_ = true;
      else
        context->AddContextLifecycleObserver(this);
    }
    mojo::Remote<Interface>& remote() { return remote_; }
    bool context_destroyed() const { return context_destroyed_; }
    void ContextDestroyed() override {
      context_destroyed_ = true;
      remote_.reset();
    }

   private:
    mojo::Remote<Interface> remote_;
    bool context_destroyed_ = false;
  };

  Member<Wrapper> wrapper_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_MOJO_HEAP_MOJO_REMOTE_H_
