/*
 * Checks which objects a collection destroys, which weak references it clears, and that copied
 * handles still count as roots. The tests build small graphs of cells, collect explicitly, and
 * compare a counter that each cell's destructor raises.
 */
#include <vector>

#include "gtest/gtest.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {
namespace {

class Cell : public GarbageCollected<Cell> {
 public:
  explicit Cell(int* destroyed) : destroyed_(destroyed) {}
  ~Cell() override { ++*destroyed_; }

  void Trace(Visitor* visitor) const override {
    visitor->Trace(strong);
    visitor->Trace(weak);
    visitor->Trace(list);
  }

  Member<Cell> strong;
  WeakMember<Cell> weak;
  HeapVector<Member<Cell>> list;

 private:
  int* const destroyed_;
};

class ThreadHeapTest : public testing::Test {
 protected:
  // This runs before destroyed_ goes away, which matters because the remaining cells still write
  // to it through their pointers.
  ~ThreadHeapTest() override { ThreadHeap::Current().DestroyAllForTesting(); }
  Cell* New() { return MakeGarbageCollected<Cell>(&destroyed_); }
  void Collect() { ThreadHeap::Current().CollectGarbage(); }

  int destroyed_ = 0;
};

TEST_F(ThreadHeapTest, CollectsWhatNoRootReaches) {
  Persistent<Cell> root = New();
  Cell* kept = New();
  Cell* listed = New();
  root->strong = kept;
  kept->list.push_back(listed);
  // Each of these two is referenced by the other, so reference counting would keep both; tracing
  // from the roots finds neither.
  Cell* cycle_a = New();
  Cell* cycle_b = New();
  cycle_a->strong = cycle_b;
  cycle_b->strong = cycle_a;
  size_t before = ThreadHeap::Current().ObjectCount();

  Collect();
  EXPECT_EQ(destroyed_, 2);  // the unreachable cycle
  EXPECT_EQ(ThreadHeap::Current().ObjectCount(), before - 2);
  EXPECT_EQ(root->strong.Get(), kept);
  EXPECT_EQ(kept->list[0].Get(), listed);

  // Marks are reset: a second collection keeps the same objects.
  Collect();
  EXPECT_EQ(destroyed_, 2);
  root.Clear();
  Collect();
  // The two from the cycle plus root's cell, kept and listed, which hung on that one handle: 2 + 3
  // = 5.
  EXPECT_EQ(destroyed_, 5);
}

TEST_F(ThreadHeapTest, ClearsOnlyWeakReferencesToTheDead) {
  Persistent<Cell> holder = New();
  Cell* alive = New();
  Persistent<Cell> alive_root = alive;
  Cell* doomed = New();
  holder->weak = doomed;
  holder->strong = alive;
  alive->weak = holder.Get();  // a weak reference to something alive
  // The doomed cell now has two weak references, one inside a heap object and one from outside,
  // which the collector clears in separate passes.
  WeakPersistent<Cell> weak_root_dead = doomed;
  WeakPersistent<Cell> weak_root_alive = alive;

  Collect();
  EXPECT_EQ(destroyed_, 1);
  EXPECT_EQ(holder->weak.Get(), nullptr);
  EXPECT_EQ(weak_root_dead.Get(), nullptr);
  EXPECT_EQ(holder->strong.Get(), alive);
  EXPECT_EQ(alive->weak.Get(), holder.Get());
  EXPECT_EQ(weak_root_alive.Get(), alive);

  // A weak root alone keeps nothing alive.
  holder.Clear();
  // Both handles have to go, since alive is also reachable through holder's strong member.
  alive_root.Clear();
  Collect();
  // The doomed cell from the first collection, then the holder and alive.
  EXPECT_EQ(destroyed_, 3);
  EXPECT_EQ(weak_root_alive.Get(), nullptr);
}

TEST_F(ThreadHeapTest, CopiedAndMovedRootsStayRoots) {
  std::vector<Persistent<Cell>> roots;
  roots.push_back(New());
  // The vector ends with 21 handles to one cell. Handles are registered by address, so each
  // reallocation has to register the new copies and remove the old ones.
  for (int i = 0; i < 20; ++i)  // reallocations move the roots
    roots.push_back(roots.back());
  Persistent<Cell> assigned;
  assigned = roots[7];
  // The assigned handle is now the only root left for the cell.
  roots.clear();
  Collect();
  EXPECT_EQ(destroyed_, 0);
  assigned = nullptr;
  Collect();
  EXPECT_EQ(destroyed_, 1);
}

}  // namespace
}  // namespace blink
