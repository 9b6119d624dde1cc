#ifndef BASE_AT_EXIT_H_
#define BASE_AT_EXIT_H_

#include <mutex>
#include <vector>

#include "base/functional/callback.h"

namespace base {

// Runs registered callbacks when it is destroyed, last registered first.
// Create one near the top of main():
//
//   int main(int argc, char** argv) {
//     base::AtExitManager exit_manager;
//     ...
//
// Registration is thread-safe. Creating a second manager while one is live
// shadows the first: callbacks go to the newest until it is destroyed, then
// to the previous again. Managers must be destroyed in reverse order of
// creation.
class AtExitManager {
 public:
  using AtExitCallbackType = void (*)(void*);

  AtExitManager();
  AtExitManager(const AtExitManager&) = delete;
  AtExitManager& operator=(const AtExitManager&) = delete;
  ~AtExitManager();

  // Adds a callback to the newest live manager. Without a manager the
  // callback is dropped (and debug builds stop).
  static void RegisterCallback(AtExitCallbackType func, void* param);
  static void RegisterTask(OnceClosure task);

  // Runs and removes the newest manager's callbacks now, last registered
  // first. Callbacks registered meanwhile run too, after the ones already
  // there.
  static void ProcessCallbacksNow();

 private:
  std::mutex lock_;
  std::vector<OnceClosure> tasks_;
  AtExitManager* const previous_;
};

}  // namespace base

#endif  // BASE_AT_EXIT_H_
