#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_MEMBER_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_MEMBER_H_

#include <cstddef>

#include "third_party/blink/renderer/platform/heap/garbage_collected.h"

namespace blink {

// A heap reference held by a heap object. A strong one (Member) keeps its
// target alive while its holder is reached and traces it; a weak one
// (WeakMember) is cleared when the collector finds its target unreached.
template <typename T, bool kWeak>
class BasicMember {
 public:
  BasicMember() = default;
  BasicMember(std::nullptr_t) {}      // NOLINT(runtime/explicit)
  BasicMember(T* raw) : raw_(raw) {}  // NOLINT(runtime/explicit)
  template <typename U, bool kOtherWeak>
  BasicMember(const BasicMember<U, kOtherWeak>& other)  // NOLINT
      : raw_(other.Get()) {}

  BasicMember& operator=(T* raw) {
    raw_ = raw;
    return *this;
  }
  BasicMember& operator=(std::nullptr_t) {
    raw_ = nullptr;
    return *this;
  }

  T* Get() const { return raw_; }
  T* operator->() const { return raw_; }
  T& operator*() const { return *raw_; }
  operator T*() const { return raw_; }  // NOLINT(runtime/explicit)
  explicit operator bool() const { return raw_ != nullptr; }
  void Clear() { raw_ = nullptr; }

 private:
  T* raw_ = nullptr;
};

template <typename T>
using Member = BasicMember<T, false>;
template <typename T>
using WeakMember = BasicMember<T, true>;
// Like Member; the engine's name for a reference it does not trace.
template <typename T>
using UntracedMember = BasicMember<T, false>;

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_MEMBER_H_
