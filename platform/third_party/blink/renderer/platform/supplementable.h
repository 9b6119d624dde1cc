#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_SUPPLEMENTABLE_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_SUPPLEMENTABLE_H_

#include <utility>
#include <vector>

#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

template <typename T>
class Supplementable;

// State that another module hangs on a heap object of type T (a document's
// Picture-in-Picture controller) without T knowing its type. Each
// supplement class names itself by the address of its `kSupplementName`.
template <typename T>
class Supplement : public GarbageCollectedMixin {
 public:
  explicit Supplement(T& supplementable) : supplementable_(&supplementable) {}

  T* GetSupplementable() const { return supplementable_.Get(); }

  // The supplement of type S that `host` holds; null when none was given.
  template <typename S>
  static S* From(const Supplementable<T>& host) {
    return static_cast<S*>(host.GetSupplement(S::kSupplementName));
  }
  template <typename S>
  static void ProvideTo(Supplementable<T>& host, S* supplement) {
    host.ProvideSupplement(S::kSupplementName, supplement);
  }

  void Trace(Visitor* visitor) const override {
    visitor->Trace(supplementable_);
  }

 private:
  Member<T> supplementable_;
};

// A heap object that holds supplements, one per supplement class, for as
// long as it lives.
template <typename T>
class Supplementable : public GarbageCollectedMixin {
 public:
  Supplement<T>* GetSupplement(const char* key) const {
    for (const auto& [name, supplement] : supplements_) {
      if (name == key)
        return supplement.Get();
    }
    return nullptr;
  }
  void ProvideSupplement(const char* key, Supplement<T>* supplement) {
    for (auto& [name, existing] : supplements_) {
      if (name == key) {
        existing = supplement;
        return;
      }
    }
    supplements_.emplace_back(key, supplement);
  }

  void Trace(Visitor* visitor) const override {
    for (const auto& entry : supplements_)
      visitor->Trace(entry.second);
  }

 private:
  std::vector<std::pair<const char*, Member<Supplement<T>>>> supplements_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_SUPPLEMENTABLE_H_
