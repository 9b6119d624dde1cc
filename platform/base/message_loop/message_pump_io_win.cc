#include "base/message_loop/message_pump_io_win.h"

#include <algorithm>

#include "base/check.h"
#include "base/location.h"

namespace base {

namespace {

thread_local MessagePumpForIO* g_current_pump = nullptr;

}  // namespace

MessagePumpForIO::MessagePumpForIO(internal::TaskQueue* queue)
    : queue_(queue),
      owner_thread_(::GetCurrentThreadId()),
      wake_event_(::CreateEventW(nullptr,
                                 /*bManualReset=*/FALSE,
                                 /*bInitialState=*/FALSE,
                                 nullptr)) {
  CHECK(wake_event_);
}

MessagePumpForIO::~MessagePumpForIO() {
  ::CloseHandle(wake_event_);
}

// static
MessagePumpForIO* MessagePumpForIO::Current() {
  return g_current_pump;
}

// static
void MessagePumpForIO::SetCurrent(MessagePumpForIO* pump) {
  g_current_pump = pump;
}

MessagePumpForIO::WatchId MessagePumpForIO::WatchObject(
    HANDLE object,
    RepeatingClosure callback,
    bool once) {
  if (watches_.size() >= kMaxWatches)
    return 0;
  WatchId id = next_id_++;
  watches_.push_back(Watch{id, object, std::move(callback), once});
  return id;
}

void MessagePumpForIO::StopWatching(WatchId id) {
  std::erase_if(watches_, [id](const Watch& w) { return w.id == id; });
}

void MessagePumpForIO::WaitForWork(TimeDelta timeout) {
  // Watched objects first: WaitForMultipleObjects reports the lowest
  // signaled index, so a stream of posts cannot starve them.
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  const size_t count = watches_.size();
  for (size_t i = 0; i < count; ++i)
    handles[i] = watches_[i].object;
  handles[count] = wake_event_;

  DWORD wait_ms = INFINITE;
  if (!timeout.is_max()) {
    wait_ms = static_cast<DWORD>(std::clamp<int64_t>(
        timeout.InMillisecondsRoundedUp(), 0, INFINITE - 1));
  }
  const DWORD result = ::WaitForMultipleObjects(static_cast<DWORD>(count + 1),
                                                handles, FALSE, wait_ms);
  if (result == WAIT_FAILED) {
    // A watched handle went bad; wait for tasks alone rather than spin.
    if (::WaitForSingleObject(wake_event_, wait_ms) == WAIT_OBJECT_0)
      wake_pending_.store(false);
    return;
  }
  if (result == WAIT_OBJECT_0 + count) {
    // The event is taken: the next Wake must set it again. Cleared before
    // the caller looks at the queue, so a post it does not see signals.
    wake_pending_.store(false);
    return;
  }
  if (result > WAIT_OBJECT_0 + count)
    return;  // Timed out: the caller looks again.

  Watch& watch = watches_[result - WAIT_OBJECT_0];
  RepeatingClosure callback = watch.callback;
  if (watch.once)
    watches_.erase(watches_.begin() + (result - WAIT_OBJECT_0));
  // Queued as an ordinary task, so it runs in order with the others; a post
  // from this thread does not need to wake the pump.
  queue_->Post(FROM_HERE, std::move(callback), TimeDelta());
}

void MessagePumpForIO::Wake() {
  if (::GetCurrentThreadId() != owner_thread_ && !wake_pending_.exchange(true))
    ::SetEvent(wake_event_);
}

}  // namespace base
