/*
 * Runs callbacks made by BindOnce and BindRepeating and compares their results, then checks weak
 * pointers directly. Counter is the shared receiver: its total shows whether a bound method really
 * ran, and its factory lets a test invalidate pointers by hand or by destroying the object.
 */
#include "base/functional/bind.h"

#include <memory>
#include <string>

#include "base/functional/callback.h"
#include "base/functional/callback_helpers.h"
#include "base/memory/weak_ptr.h"
#include "gtest/gtest.h"

namespace base {
namespace {

int Add(int a, int b) {
  return a + b;
}

class Counter {
 public:
  void Increment() { ++count_; }
  void AddBy(int n) { count_ += n; }
  int Get() const { return count_; }
  WeakPtr<Counter> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }
  void InvalidateWeakPtrs() { weak_factory_.InvalidateWeakPtrs(); }

 private:
  int count_ = 0;
  // Declared last, so it is destroyed first and the weak pointers go dead before the other
  // members.
  WeakPtrFactory<Counter> weak_factory_{this};
};

TEST(BindTest, BindsLeadingArgumentsOfFunctionsAndLambdas) {
  OnceCallback<int(int)> add_two = BindOnce(&Add, 2);
  // Run is callable only on an rvalue and moves the state out, which is why add_two is null
  // afterwards.
  EXPECT_EQ(7, std::move(add_two).Run(5));
  EXPECT_TRUE(add_two.is_null());

  std::string prefix = "id:";
  RepeatingCallback<std::string(const std::string&)> label = BindRepeating(
      [](const std::string& p, const std::string& s) { return p + s; }, prefix);
  EXPECT_EQ("id:a", label.Run("a"));
  EXPECT_EQ("id:b", label.Run("b"));
}

TEST(BindTest, OnceMovesBoundStateAndRepeatingKeepsIt) {
  // A std::unique_ptr taken by value compiles only because the bound one is moved into the call.
  auto once = BindOnce([](std::unique_ptr<int> p) { return *p; },
                       std::make_unique<int>(42));
  EXPECT_EQ(42, std::move(once).Run());

  auto take =
      BindOnce([](std::unique_ptr<int> bound,
                  std::unique_ptr<int> passed) { return *bound + *passed; },
               std::make_unique<int>(1));
  EXPECT_EQ(3, std::move(take).Run(std::make_unique<int>(2)));

  // A repeating callback converted to a once callback must not move the
  // bound value away from its other copies.
  RepeatingCallback<size_t()> size = BindRepeating(
      [](const std::string& s) { return s.size(); }, std::string("abcd"));
  // Copies the shared pointer, so both callbacks run the same BindState.
  OnceCallback<size_t()> once_copy = size;
  EXPECT_EQ(4u, std::move(once_copy).Run());
  EXPECT_EQ(4u, size.Run());
}

TEST(BindTest, MethodsWithUnretainedAndWeakReceivers) {
  Counter counter;
  BindOnce(&Counter::Increment, Unretained(&counter)).Run();
  BindRepeating(&Counter::AddBy, &counter, 10).Run();
  EXPECT_EQ(11, BindOnce(&Counter::Get, Unretained(&counter)).Run());

  RepeatingClosure weak =
      BindRepeating(&Counter::Increment, counter.GetWeakPtr());
  EXPECT_FALSE(weak.IsCancelled());
  weak.Run();
  EXPECT_EQ(12, counter.Get());

  counter.InvalidateWeakPtrs();
  EXPECT_TRUE(weak.IsCancelled());
  // Still not null, so this run passes the CHECK and returns before Increment; the total stays 12.
  weak.Run();
  EXPECT_EQ(12, counter.Get());
}

TEST(BindTest, WeakReceiverDestroyedBeforeRun) {
  OnceClosure closure;
  {
    Counter counter;
    // The closure outlives counter and holds only a weak pointer to it and the 3.
    closure = BindOnce(&Counter::AddBy, counter.GetWeakPtr(), 3);
  }
  EXPECT_TRUE(closure.IsCancelled());
  std::move(closure).Run();  // Must not touch the destroyed counter.
}

TEST(BindTest, CallbacksBindFurtherAndDoNothing) {
  OnceCallback<int(int, int)> add = BindOnce(&Add);
  // The first callback becomes the functor of a second state, whose Invoke feeds 4 and 5 to its
  // Run.
  OnceCallback<int()> bound = BindOnce(std::move(add), 4, 5);
  EXPECT_EQ(9, std::move(bound).Run());

  // The target type picks Args, and the generated lambda takes the pointer by value and destroys
  // it.
  OnceCallback<void(std::unique_ptr<int>)> ignore = DoNothing();
  std::move(ignore).Run(std::make_unique<int>(1));
  RepeatingCallback<void(int)> ignore_int = DoNothing();
  ignore_int.Run(1);
}

TEST(BindTest, NullAndReset) {
  OnceClosure closure;
  EXPECT_TRUE(closure.is_null());
  EXPECT_FALSE(closure);
  closure = BindOnce([] {});
  EXPECT_TRUE(closure);
  closure.Reset();
  EXPECT_TRUE(closure.is_null());
}

TEST(WeakPtrTest, InvalidationAndFactoryLifetime) {
  auto counter = std::make_unique<Counter>();
  WeakPtr<Counter> a = counter->GetWeakPtr();
  // A copy goes dead together with the pointer it came from.
  WeakPtr<Counter> b = a;
  EXPECT_EQ(counter.get(), a.get());
  counter->InvalidateWeakPtrs();
  EXPECT_FALSE(a);
  EXPECT_FALSE(b.MaybeValid());

  // Pointers handed out after an invalidation are valid again.
  WeakPtr<Counter> c = counter->GetWeakPtr();
  EXPECT_TRUE(c);
  counter.reset();
  EXPECT_EQ(nullptr, c.get());
}

TEST(WeakPtrTest, HasWeakPtrs) {
  int value = 0;
  WeakPtrFactory<int> factory(&value);
  EXPECT_FALSE(factory.HasWeakPtrs());
  {
    WeakPtr<int> p = factory.GetWeakPtr();
    EXPECT_TRUE(factory.HasWeakPtrs());
  }
  // The answer follows live pointers: p leaving its scope is enough to turn it false again.
  EXPECT_FALSE(factory.HasWeakPtrs());
}

}  // namespace
}  // namespace base
