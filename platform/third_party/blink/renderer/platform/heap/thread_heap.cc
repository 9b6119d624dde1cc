/*
 * Implements a per-thread mark-and-sweep heap. Marking starts at the strong roots and goes through
 * a worklist: each object taken off it reports its references through the Visitor, which calls
 * back into Mark() or AddWeakSlot(). Weak references to unmarked objects are then cleared, before
 * the sweep deletes those objects and resets the marks of the rest.
 */
#include <algorithm>

#include "base/check.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

// static
ThreadHeap& ThreadHeap::Current() {
  thread_local ThreadHeap heap;
  return heap;
}

void ThreadHeap::Register(GarbageCollectedBase* object) {
  objects_.push_back(object);
}

void ThreadHeap::Mark(const GarbageCollectedBase* object) {
  // An object enters the worklist once per collection, so cycles end.
  if (object->marked_)
    return;
  const_cast<GarbageCollectedBase*>(object)->marked_ = true;
  worklist_.push_back(object);
}

void ThreadHeap::CollectGarbage() {
  CHECK(!collecting_);
  collecting_ = true;
  Visitor visitor(this);
  for (PersistentNode* root : roots_) {
    if (!root->weak() && root->Target())
      Mark(root->Target());
  }
  while (!worklist_.empty()) {
    const GarbageCollectedBase* object = worklist_.back();
    worklist_.pop_back();
    object->Trace(&visitor);
  }
  // This must wait until the worklist is empty, as a target unmarked earlier might still have been
  // reached.
  for (const WeakSlot& slot : weak_slots_) {
    if (!slot.target->marked_)
      slot.clear(slot.slot);
  }
  weak_slots_.clear();
  for (PersistentNode* root : roots_) {
    if (root->weak() && root->Target() && !root->Target()->marked_)
      root->ClearTarget();
  }
  std::vector<GarbageCollectedBase*> dead;
  auto live_end = std::partition(
      objects_.begin(), objects_.end(),
      [](GarbageCollectedBase* object) { return object->marked_; });
  dead.assign(live_end, objects_.end());
  // The dead leave the list before their destructors run, so ObjectCount() and Register() work on
  // survivors only.
  objects_.erase(live_end, objects_.end());
  for (GarbageCollectedBase* object : objects_)
    object->marked_ = false;
  // Deleting comes after the loops over roots_, since a destructor may destroy a persistent handle
  // and so change that set.
  for (GarbageCollectedBase* object : dead)
    delete object;
  collecting_ = false;
}

void ThreadHeap::DestroyAllForTesting() {
  CHECK(!collecting_);
  std::vector<GarbageCollectedBase*> all;
  all.swap(objects_);
  // Handles that outlive the objects become null instead of dangling.
  for (PersistentNode* root : roots_)
    root->ClearTarget();
  for (GarbageCollectedBase* object : all)
    delete object;
}

}  // namespace blink
