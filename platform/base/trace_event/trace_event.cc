#include "base/trace_event/trace_event.h"

#include <atomic>

#include "base/synchronization/lock.h"

namespace base::trace_event {
namespace {

struct SinkState {
  Lock lock;
  // Read without the lock on the fast path; written under it.
  std::atomic<TraceSink*> sink{nullptr};
};

SinkState& GetSinkState() {
  static SinkState* state = new SinkState;
  return *state;
}

}  // namespace

TraceSink* SetTraceSink(TraceSink* sink) {
  SinkState& state = GetSinkState();
  AutoLock hold(state.lock);
  return state.sink.exchange(sink);
}

bool IsTracing() {
  return GetSinkState().sink.load(std::memory_order_acquire) != nullptr;
}

void AddTraceEvent(const TraceEvent& event) {
  SinkState& state = GetSinkState();
  // Under the lock, so that a sink is never called after it was removed.
  AutoLock hold(state.lock);
  TraceSink* sink = state.sink.load(std::memory_order_relaxed);
  if (sink) {
    sink->OnTraceEvent(event);
  }
}

}  // namespace base::trace_event
