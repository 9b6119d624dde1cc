#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_VISITOR_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_VISITOR_H_

#include <map>
#include <type_traits>

#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/wtf/vector.h"

namespace blink {

// What a heap object's Trace reports its references to.
class Visitor {
 public:
  explicit Visitor(ThreadHeap* heap) : heap_(heap) {}
  Visitor(const Visitor&) = delete;
  Visitor& operator=(const Visitor&) = delete;

  template <typename T>
  void Trace(const Member<T>& member) {
    if (T* target = member.Get())
      heap_->Mark(static_cast<const GarbageCollectedBase*>(target));
  }
  template <typename T>
  void Trace(const WeakMember<T>& member) {
    if (T* target = member.Get()) {
      heap_->AddWeakSlot({static_cast<const GarbageCollectedBase*>(target),
                          const_cast<WeakMember<T>*>(&member), [](void* slot) {
                            static_cast<WeakMember<T>*>(slot)->Clear();
                          }});
    }
  }
  template <typename T>
  void Trace(const WTF::Vector<T>& vector) {
    for (const T& element : vector)
      Trace(element);
  }
  template <typename K, typename V>
  void Trace(const std::map<K, V>& map) {
    for (const auto& [key, value] : map) {
      TraceIfNeeded(key);
      TraceIfNeeded(value);
    }
  }
  // A part object (a timer, a wrapper) that traces through its holder.
  template <typename T>
  requires requires(const T& part, Visitor* visitor) { part.Trace(visitor); }
  void Trace(const T& part) { part.Trace(this); }

 private:
  template <typename T>
  void TraceIfNeeded(const T& value) {
    if constexpr (requires { this->Trace(value); })
      Trace(value);
  }

  ThreadHeap* const heap_;
};

template <typename T>
using HeapVector = WTF::Vector<T>;

// Holds a part object that cannot live on the heap by itself (a timer) as
// a heap object of its own.
template <typename T>
class DisallowNewWrapper final
    : public GarbageCollected<DisallowNewWrapper<T>> {
 public:
  template <typename... Args>
  explicit DisallowNewWrapper(Args&&... args)
      : value_(std::forward<Args>(args)...) {}
  T& Value() { return value_; }
  const T& Value() const { return value_; }
  void Trace(Visitor* visitor) const override { visitor->Trace(value_); }

 private:
  T value_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_VISITOR_H_
