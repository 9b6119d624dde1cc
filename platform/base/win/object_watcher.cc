#include "base/win/object_watcher.h"

#include "base/check.h"
#include "base/functional/bind.h"

namespace base::win {

ObjectWatcher::ObjectWatcher() = default;

ObjectWatcher::~ObjectWatcher() {
  StopWatching();
}

bool ObjectWatcher::StartWatchingOnce(HANDLE object,
                                      Delegate* delegate,
                                      const Location& from_here) {
  return StartWatchingInternal(object, delegate, true, from_here);
}

bool ObjectWatcher::StartWatchingMultipleTimes(HANDLE object,
                                               Delegate* delegate,
                                               const Location& from_here) {
  return StartWatchingInternal(object, delegate, false, from_here);
}

bool ObjectWatcher::StopWatching() {
  if (pump_ || wait_object_)
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (pump_) {
    pump_->StopWatching(pump_watch_);
    Reset();
    return true;
  }
  if (!wait_object_)
    return false;
  DCHECK(task_runner_->RunsTasksInCurrentSequence());

  // Blocks until a DoneWaiting already running has returned; after this no
  // new one starts. Should the call fail, the notice is still suppressed
  // below.
  ::UnregisterWaitEx(wait_object_, INVALID_HANDLE_VALUE);
  Reset();
  return true;
}

bool ObjectWatcher::StartWatchingInternal(HANDLE object,
                                          Delegate* delegate,
                                          bool execute_only_once,
                                          const Location& from_here) {
  if (wait_object_ || pump_ || !object || !delegate ||
      !SequencedTaskRunner::HasCurrentDefault()) {
    return false;
  }
  // An idle watcher may start on any sequence; that one owns the watch.
  DETACH_FROM_SEQUENCE(sequence_checker_);
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);

  // Everything the wait thread reads is in place before the wait exists:
  // the object may be signaled already.
  object_ = object;
  run_once_ = execute_only_once;
  location_ = from_here;
  task_runner_ = SequencedTaskRunner::GetCurrentDefault();
  callback_ = BindRepeating(&ObjectWatcher::Signal, weak_factory_.GetWeakPtr(),
                            delegate);

  if (MessagePumpForIO* pump = MessagePumpForIO::Current()) {
    pump_watch_ = pump->WatchObject(object, callback_, execute_only_once);
    if (pump_watch_) {
      pump_ = pump;
      return true;
    }
    // Every slot of the pump's wait is taken: use a system wait thread.
  }

  // The callback only posts a task, so it may run on the wait thread itself.
  ULONG flags = WT_EXECUTEINWAITTHREAD;
  if (execute_only_once)
    flags |= WT_EXECUTEONLYONCE;
  if (!::RegisterWaitForSingleObject(&wait_object_, object, &DoneWaiting, this,
                                     INFINITE, flags)) {
    wait_object_ = nullptr;
    Reset();
    return false;
  }
  return true;
}

// static
void CALLBACK ObjectWatcher::DoneWaiting(void* param, BOOLEAN timed_out) {
  // The watcher outlives this call: StopWatching waits for it.
  auto* that = static_cast<ObjectWatcher*>(param);
  that->task_runner_->PostTask(that->location_, that->callback_);
}

void ObjectWatcher::Signal(Delegate* delegate) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The delegate may start a new watch or destroy this watcher, so the
  // watch is over before it is called.
  HANDLE object = object_;
  if (run_once_)
    StopWatching();
  delegate->OnObjectSignaled(object);
}

void ObjectWatcher::Reset() {
  // Drops notices that were posted but have not run.
  weak_factory_.InvalidateWeakPtrs();
  object_ = nullptr;
  wait_object_ = nullptr;
  pump_ = nullptr;
  pump_watch_ = 0;
  run_once_ = true;
  location_ = Location();
  task_runner_ = nullptr;
  callback_.Reset();
}

}  // namespace base::win
