/*
 * Installs itself as the trace sink and stores a copy of each event it receives. Readers copy
 * under the same lock, so threads may keep tracing meanwhile.
 */
#include "base/test/test_trace_recorder.h"

namespace base::test {

TestTraceRecorder::TestTraceRecorder()
    : previous_(trace_event::SetTraceSink(this)) {}

TestTraceRecorder::~TestTraceRecorder() {
  // Nested recorders must be destroyed newest first, or this would reinstall one that is gone.
  trace_event::SetTraceSink(previous_);
}

std::vector<trace_event::TraceEvent> TestTraceRecorder::events() const {
  AutoLock hold(lock_);
  return events_;
}

std::vector<trace_event::TraceEvent> TestTraceRecorder::EventsNamed(
    std::string_view name) const {
  AutoLock hold(lock_);
  std::vector<trace_event::TraceEvent> named;
  for (const trace_event::TraceEvent& event : events_) {
    if (event.name == name) {
      named.push_back(event);
    }
  }
  return named;
}

void TestTraceRecorder::OnTraceEvent(const trace_event::TraceEvent& event) {
  AutoLock hold(lock_);
  events_.push_back(event);
}

}  // namespace base::test
