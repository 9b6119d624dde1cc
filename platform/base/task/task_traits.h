#ifndef BASE_TASK_TASK_TRAITS_H_
#define BASE_TASK_TASK_TRAITS_H_

namespace base {

enum class TaskPriority { BEST_EFFORT, USER_VISIBLE, USER_BLOCKING };

// What happens to a pool task at shutdown. Tasks that have not started by
// then are skipped (destroyed unrun) whatever the value; shutdown waits for
// the ones that are running.
enum class TaskShutdownBehavior {
  CONTINUE_ON_SHUTDOWN,
  SKIP_ON_SHUTDOWN,
  BLOCK_SHUTDOWN,
};

// The task may block on I/O.
struct MayBlock {};

class TaskTraits {
 public:
  constexpr TaskTraits() = default;
  template <typename... Args>
  constexpr TaskTraits(Args... args) {
    (Apply(args), ...);
  }

  constexpr TaskPriority priority() const { return priority_; }
  constexpr TaskShutdownBehavior shutdown_behavior() const {
    return shutdown_behavior_;
  }
  constexpr bool may_block() const { return may_block_; }

 private:
  constexpr void Apply(TaskPriority p) { priority_ = p; }
  constexpr void Apply(TaskShutdownBehavior b) { shutdown_behavior_ = b; }
  constexpr void Apply(MayBlock) { may_block_ = true; }

  TaskPriority priority_ = TaskPriority::USER_VISIBLE;
  TaskShutdownBehavior shutdown_behavior_ =
      TaskShutdownBehavior::SKIP_ON_SHUTDOWN;
  bool may_block_ = false;
};

}  // namespace base

#endif  // BASE_TASK_TASK_TRAITS_H_
