#include "base/at_exit.h"

#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"

namespace base {

namespace {

// The newest live manager. Managers are created and destroyed on one thread
// at start-up and shut-down; only their task lists are shared.
AtExitManager* g_top_manager = nullptr;

}  // namespace

AtExitManager::AtExitManager() : previous_(g_top_manager) {
  g_top_manager = this;
}

AtExitManager::~AtExitManager() {
  CHECK(g_top_manager == this);
  ProcessCallbacksNow();
  g_top_manager = previous_;
}

// static
void AtExitManager::RegisterCallback(AtExitCallbackType func, void* param) {
  DCHECK(func);
  if (!func)
    return;
  RegisterTask(BindOnce(func, param));
}

// static
void AtExitManager::RegisterTask(OnceClosure task) {
  AtExitManager* manager = g_top_manager;
  DCHECK(manager);
  if (!manager || !task)
    return;
  std::lock_guard<std::mutex> guard(manager->lock_);
  manager->tasks_.push_back(std::move(task));
}

// static
void AtExitManager::ProcessCallbacksNow() {
  AtExitManager* manager = g_top_manager;
  DCHECK(manager);
  if (!manager)
    return;
  for (;;) {
    // Run outside the lock: a callback may register another one.
    std::vector<OnceClosure> tasks;
    {
      std::lock_guard<std::mutex> guard(manager->lock_);
      tasks.swap(manager->tasks_);
    }
    if (tasks.empty())
      return;
    while (!tasks.empty()) {
      OnceClosure task = std::move(tasks.back());
      tasks.pop_back();
      std::move(task).Run();
    }
  }
}

}  // namespace base
