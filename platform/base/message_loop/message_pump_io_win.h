#ifndef BASE_MESSAGE_LOOP_MESSAGE_PUMP_IO_WIN_H_
#define BASE_MESSAGE_LOOP_MESSAGE_PUMP_IO_WIN_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/functional/callback.h"
#include "base/task/task_queue.h"

namespace base {

// The I/O pump of a Windows thread: the thread waits for its tasks and for
// watched kernel objects in one WaitForMultipleObjects, so a signaled
// object costs no extra thread and no registration with the system's wait
// threads. Object watchers started on the thread use it.
class MessagePumpForIO : public internal::TaskQueue::Pump {
 public:
  using WatchId = uint64_t;
  // The wake event takes one of the system's wait slots.
  static constexpr size_t kMaxWatches = MAXIMUM_WAIT_OBJECTS - 1;

  explicit MessagePumpForIO(internal::TaskQueue* queue);
  MessagePumpForIO(const MessagePumpForIO&) = delete;
  MessagePumpForIO& operator=(const MessagePumpForIO&) = delete;
  ~MessagePumpForIO() override;

  // The pump of the calling thread's executor, or null.
  static MessagePumpForIO* Current();
  static void SetCurrent(MessagePumpForIO* pump);

  // On the pump's thread. When `object` is signaled, `callback` is queued
  // as a task of this thread; a once-only watch ends before that. 0 when
  // every slot is taken.
  WatchId WatchObject(HANDLE object, RepeatingClosure callback, bool once);
  void StopWatching(WatchId id);

  // internal::TaskQueue::Pump:
  void WaitForWork(TimeDelta timeout) override;
  void Wake() override;

 private:
  struct Watch {
    WatchId id;
    HANDLE object;
    RepeatingClosure callback;
    bool once;
  };

  internal::TaskQueue* const queue_;
  const DWORD owner_thread_;
  HANDLE wake_event_;
  // Set by the first Wake after the pump last took the wake event; later
  // Wakes find the event still set and skip the kernel call.
  std::atomic<bool> wake_pending_{false};
  std::vector<Watch> watches_;
  WatchId next_id_ = 1;
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_PUMP_IO_WIN_H_
