/*
 * Lets code outside the heap hold references into it. A handle enters itself in the current
 * thread's root set when built and leaves it when destroyed, so that set holds the addresses of
 * handles, not of their targets. A collection starts marking from the targets of the strong
 * handles, and afterwards calls ClearTarget() on the weak ones whose target stayed unmarked.
 */
#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_PERSISTENT_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_PERSISTENT_H_

#include <cstddef>

#include "third_party/blink/renderer/platform/heap/garbage_collected.h"

namespace blink {

// A root of the heap, held from outside it.
class PersistentNode {
 public:
  PersistentNode(const PersistentNode&) = delete;
  PersistentNode& operator=(const PersistentNode&) = delete;

  bool weak() const { return weak_; }
  virtual const GarbageCollectedBase* Target() const = 0;
  virtual void ClearTarget() = 0;

 protected:
  explicit PersistentNode(bool weak) : weak_(weak) {
    // Only the address is stored. Target() is still pure virtual while this constructor runs, so
    // it must not be called from here.
    ThreadHeap::Current().roots_.insert(this);
  }
  // Current() must be the same heap as at construction; on another thread the erase would miss and
  // leave a dangling address in the first heap's set.
  virtual ~PersistentNode() { ThreadHeap::Current().roots_.erase(this); }

 private:
  const bool weak_;
};

// A strong root (Persistent) keeps its target alive; a weak one
// (WeakPersistent) is cleared when the collector finds its target
// unreached. Both belong to the thread that made them.
template <typename T, bool kWeak>
class BasicPersistent final : public PersistentNode {
 public:
  BasicPersistent() : PersistentNode(kWeak) {}
  BasicPersistent(std::nullptr_t) : PersistentNode(kWeak) {}     // NOLINT
  BasicPersistent(T* raw) : PersistentNode(kWeak), raw_(raw) {}  // NOLINT
  // A copy is a root of its own. Declaring it also suppresses the implicit move constructor, so a
  // move registers a new root too.
  BasicPersistent(const BasicPersistent& other)
      : PersistentNode(kWeak), raw_(other.raw_) {}
  template <typename U, bool kOtherWeak>
  BasicPersistent(const BasicPersistent<U, kOtherWeak>& other)  // NOLINT
      : PersistentNode(kWeak), raw_(other.Get()) {}
  ~BasicPersistent() override = default;

  // Only the pointer changes; the handle stays registered, even when it becomes null.
  BasicPersistent& operator=(const BasicPersistent& other) {
    raw_ = other.raw_;
    return *this;
  }
  BasicPersistent& operator=(T* raw) {
    raw_ = raw;
    return *this;
  }

  T* Get() const { return raw_; }
  T* operator->() const { return raw_; }
  T& operator*() const { return *raw_; }
  operator T*() const { return raw_; }  // NOLINT(runtime/explicit)
  explicit operator bool() const { return raw_ != nullptr; }
  void Clear() { raw_ = nullptr; }

  const GarbageCollectedBase* Target() const override { return raw_; }
  void ClearTarget() override { raw_ = nullptr; }

 private:
  T* raw_ = nullptr;
};

template <typename T>
using Persistent = BasicPersistent<T, false>;
template <typename T>
using WeakPersistent = BasicPersistent<T, true>;

template <typename T>
Persistent<T> WrapPersistent(T* raw) {
  return Persistent<T>(raw);
}
template <typename T>
WeakPersistent<T> WrapWeakPersistent(T* raw) {
  return WeakPersistent<T>(raw);
}

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_PERSISTENT_H_
