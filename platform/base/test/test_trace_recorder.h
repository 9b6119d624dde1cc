#ifndef BASE_TEST_TEST_TRACE_RECORDER_H_
#define BASE_TEST_TEST_TRACE_RECORDER_H_

#include <string_view>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/trace_event/trace_event.h"

namespace base::test {

// Records every trace event while it lives; the trace sink it replaced
// comes back at destruction.
class TestTraceRecorder : public trace_event::TraceSink {
 public:
  TestTraceRecorder();
  TestTraceRecorder(const TestTraceRecorder&) = delete;
  TestTraceRecorder& operator=(const TestTraceRecorder&) = delete;
  ~TestTraceRecorder() override;

  // Copies, in the order they were traced.
  std::vector<trace_event::TraceEvent> events() const;
  std::vector<trace_event::TraceEvent> EventsNamed(std::string_view name) const;

  // trace_event::TraceSink:
  void OnTraceEvent(const trace_event::TraceEvent& event) override;

 private:
  mutable Lock lock_;
  std::vector<trace_event::TraceEvent> events_;
  trace_event::TraceSink* previous_ = nullptr;
};

}  // namespace base::test

#endif  // BASE_TEST_TEST_TRACE_RECORDER_H_
