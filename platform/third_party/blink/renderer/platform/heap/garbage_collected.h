#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_GARBAGE_COLLECTED_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_GARBAGE_COLLECTED_H_

#include <cstddef>
#include <unordered_set>
#include <utility>
#include <vector>

namespace blink {

class Visitor;
class PersistentNode;

// What every object on the heap is: it traces the heap references it holds
// and is destroyed by the collector once nothing reaches it from a root.
class GarbageCollectedBase {
 public:
  GarbageCollectedBase(const GarbageCollectedBase&) = delete;
  GarbageCollectedBase& operator=(const GarbageCollectedBase&) = delete;
  virtual ~GarbageCollectedBase() = default;

  virtual void Trace(Visitor* visitor) const {}

 protected:
  GarbageCollectedBase() = default;

 private:
  friend class ThreadHeap;
  bool marked_ = false;
};

// The base of a class whose objects live on the heap.
template <typename T>
class GarbageCollected : public virtual GarbageCollectedBase {
 protected:
  GarbageCollected() = default;
};

// An interface that heap classes implement besides their own base; an
// object that is both has one heap identity.
class GarbageCollectedMixin : public virtual GarbageCollectedBase {
 protected:
  GarbageCollectedMixin() = default;
};

// A class that lives inside a heap object (never on its own) and traces
// through it.
#define DISALLOW_NEW()                         \
 public:                                       \
  void* operator new(size_t, void* location) { \
    return location;                           \
  }                                            \
                                               \
 private:                                      \
  void* operator new(size_t) = delete

class ThreadHeap {
 public:
  // The heap of the calling thread.
  static ThreadHeap& Current();

  void Register(GarbageCollectedBase* object);

  // Marks everything reachable from the persistent roots, clears the weak
  // references to what is not, then destroys it. Runs only when asked;
  // nothing collects behind the caller's back.
  void CollectGarbage();
  // How many heap objects exist.
  size_t ObjectCount() const { return objects_.size(); }
  // Destroys every object, reachable or not (a test's end).
  void DestroyAllForTesting();

 private:
  ThreadHeap() = default;
  friend class Visitor;

  friend class PersistentNode;

  // A weak reference of a live object, seen while marking; cleared when
  // its target is not marked.
  struct WeakSlot {
    const GarbageCollectedBase* target;
    void* slot;
    void (*clear)(void* slot);
  };

  void Mark(const GarbageCollectedBase* object);
  void AddWeakSlot(WeakSlot slot) { weak_slots_.push_back(slot); }

  std::vector<GarbageCollectedBase*> objects_;
  std::vector<const GarbageCollectedBase*> worklist_;
  std::vector<WeakSlot> weak_slots_;
  std::unordered_set<PersistentNode*> roots_;
  bool collecting_ = false;
};

template <typename T, typename... Args>
T* MakeGarbageCollected(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  ThreadHeap::Current().Register(object);
  return object;
}

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_HEAP_GARBAGE_COLLECTED_H_
