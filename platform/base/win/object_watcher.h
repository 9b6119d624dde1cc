#ifndef BASE_WIN_OBJECT_WATCHER_H_
#define BASE_WIN_OBJECT_WATCHER_H_

#include <windows.h>

#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/message_loop/message_pump_io_win.h"
#include "base/sequence_checker.h"
#include "base/task/sequenced_task_runner.h"

namespace base::win {

// Tells a delegate, on the sequence that started the watch, when a kernel
// object becomes signaled. On a thread with an I/O pump the thread's own
// wait covers the object; elsewhere the wait happens on a system wait
// thread. Either way the notice comes back as a posted task. It never arrives
// after StopWatching or the watcher's destruction.
//
//   class PipeReader : public ObjectWatcher::Delegate {
//     void Start() { watcher_.StartWatchingOnce(overlapped_.hEvent, this); }
//     void OnObjectSignaled(HANDLE object) override { ... }
//     ObjectWatcher watcher_;
//   };
//
// Start, stop and destroy the watcher on the sequence that started it.
class ObjectWatcher {
 public:
  class Delegate {
   public:
    // Runs on the watching sequence. For a once-only watch the watcher is
    // idle by now and may be started again from here; the delegate may also
    // destroy the watcher.
    virtual void OnObjectSignaled(HANDLE object) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  ObjectWatcher();
  ObjectWatcher(const ObjectWatcher&) = delete;
  ObjectWatcher& operator=(const ObjectWatcher&) = delete;
  ~ObjectWatcher();

  // Reports the next time `object` is signaled, then stops. False if the
  // watcher is already watching, there is no current sequence, or the wait
  // could not be set up. `object` must stay open while watched.
  bool StartWatchingOnce(HANDLE object,
                         Delegate* delegate,
                         const Location& from_here = Location::Current());
  // Reports every time the wait on `object` is satisfied, until stopped. An
  // object that stays signaled, such as a manual-reset event, is reported
  // over and over.
  bool StartWatchingMultipleTimes(
      HANDLE object,
      Delegate* delegate,
      const Location& from_here = Location::Current());

  // Ends the watch; notices already posted are dropped. Waits for a wait
  // callback that is running on the wait thread. False if not watching.
  bool StopWatching();

  bool IsWatching() const { return object_ != nullptr; }
  // The object being watched, or null.
  HANDLE GetWatchedObject() const { return object_; }

 private:
  bool StartWatchingInternal(HANDLE object,
                             Delegate* delegate,
                             bool execute_only_once,
                             const Location& from_here);
  // Runs on the system's wait thread.
  static void CALLBACK DoneWaiting(void* param, BOOLEAN timed_out);
  // Runs on the watching sequence.
  void Signal(Delegate* delegate);
  void Reset();

  HANDLE object_ = nullptr;
  HANDLE wait_object_ = nullptr;
  // Set instead of `wait_object_` when the thread's I/O pump waits.
  MessagePumpForIO* pump_ = nullptr;
  MessagePumpForIO::WatchId pump_watch_ = 0;
  bool run_once_ = true;
  Location location_;
  // Read by the wait thread; set only while no wait is registered.
  scoped_refptr<SequencedTaskRunner> task_runner_;
  RepeatingClosure callback_;

  // Bound by each start to the watching sequence.
  SEQUENCE_CHECKER(sequence_checker_);

  WeakPtrFactory<ObjectWatcher> weak_factory_{this};
};

}  // namespace base::win

#endif  // BASE_WIN_OBJECT_WATCHER_H_
