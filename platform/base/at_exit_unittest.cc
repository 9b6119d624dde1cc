/*
 * Exercises the order, draining, nesting and thread use of AtExitManager. Most tests register
 * tasks that append a character to a string or bump a counter, then check the result after the
 * manager leaves its scope or after an explicit ProcessCallbacksNow(). Each test creates its own
 * manager, because registration goes to the newest live one.
 */
#include "base/at_exit.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/functional/bind.h"
#include "gtest/gtest.h"

namespace base {
namespace {

void AppendTag(void* param) {
  static_cast<std::string*>(param)->push_back('c');
}

TEST(AtExitManagerTest, RunsLastRegisteredFirstOnDestruction) {
  // Declared outside the manager's scope because the callbacks write to it from the manager's
  // destructor.
  std::string order;
  {
    AtExitManager manager;
    AtExitManager::RegisterTask(
        BindOnce([](std::string* s) { s->push_back('a'); }, &order));
    AtExitManager::RegisterTask(
        BindOnce([](std::string* s) { s->push_back('b'); }, &order));
    AtExitManager::RegisterCallback(&AppendTag, &order);
    EXPECT_EQ("", order);
  }
  // The plain function was registered last and so runs first, which shows that both kinds of
  // registration share one list.
  EXPECT_EQ("cba", order);
}

TEST(AtExitManagerTest, ProcessCallbacksNowRunsEachOnce) {
  AtExitManager manager;
  // Destroyed before the manager, so tasks pointing at it must have run before the test ends.
  int count = 0;
  AtExitManager::RegisterTask(BindOnce([](int* n) { ++*n; }, &count));
  AtExitManager::ProcessCallbacksNow();
  EXPECT_EQ(1, count);
  // The first call emptied the list, so this one finds nothing to run.
  AtExitManager::ProcessCallbacksNow();
  EXPECT_EQ(1, count);

  // A callback that registers another: the new one runs in the same pass.
  std::string order;
  AtExitManager::RegisterTask(BindOnce(
      [](std::string* s) {
        s->push_back('1');
        // Registering here does not deadlock because tasks run with the manager's lock released.
        // The new task lands in the emptied list and is picked up by the next round of the loop.
        AtExitManager::RegisterTask(
            BindOnce([](std::string* s) { s->push_back('2'); }, s));
      },
      &order));
  AtExitManager::ProcessCallbacksNow();
  EXPECT_EQ("12", order);
}

TEST(AtExitManagerTest, NestedManagerShadowsOuter) {
  std::string order;
  {
    AtExitManager outer;
    AtExitManager::RegisterTask(
        BindOnce([](std::string* s) { s->push_back('o'); }, &order));
    {
      AtExitManager inner;
      AtExitManager::RegisterTask(
          BindOnce([](std::string* s) { s->push_back('i'); }, &order));
    }
    EXPECT_EQ("i", order);
    // Registration goes to the outer one again.
    AtExitManager::RegisterTask(
        BindOnce([](std::string* s) { s->push_back('O'); }, &order));
  }
  // The inner manager ran only its own 'i'; the outer then ran 'O' before 'o', newest first.
  EXPECT_EQ("iOo", order);
}

TEST(AtExitManagerTest, RegistersFromManyThreads) {
  std::atomic<int> count{0};
  {
    AtExitManager manager;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&count] {
        for (int i = 0; i < 250; ++i) {
          AtExitManager::RegisterTask(
              BindOnce([](std::atomic<int>* n) { ++*n; }, &count));
        }
      });
    }
    // Every thread must finish registering before the manager goes away at the end of this block.
    for (std::thread& thread : threads)
      thread.join();
    EXPECT_EQ(0, count.load());
  }
  // 4 threads times 250 tasks; a lower count would mean a registration was lost.
  EXPECT_EQ(1000, count.load());
}

}  // namespace
}  // namespace base
