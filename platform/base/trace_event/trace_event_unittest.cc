/*
 * Checks that TRACE_EVENT hands events to the installed sink with their arguments turned into
 * text, and does no formatting when there is none. A TestTraceRecorder acts as the sink for as
 * long as it is in scope, so the inner blocks decide which events are caught. Two small types with
 * their own operator<< show how, and how often, values are written.
 */
#include "base/trace_event/trace_event.h"

#include <string>
#include <utility>
#include <vector>

#include "base/test/test_trace_recorder.h"
#include "gtest/gtest.h"

namespace base::trace_event {
namespace {

struct Printable {
  int value;
};

std::ostream& operator<<(std::ostream& out, const Printable& printable) {
  return out << "printable " << printable.value;
}

// Counts how often it is written out.
struct Counted {
  // A pointer, because trace arguments are taken by const reference and the count must still
  // change.
  int* count;
};

std::ostream& operator<<(std::ostream& out, const Counted& counted) {
  ++*counted.count;
  return out;
}

using Args = std::vector<std::pair<std::string, std::string>>;

TEST(TraceEventTest, RecorderSeesEventsWithTheirArgumentsAsText) {
  test::TestTraceRecorder recorder;
  {
    TRACE_EVENT("navigation", "NoArgs");
    const std::string id = "p";
    // Takes one argument through each conversion: 7 and Printable are streamed, the string is
    // copied as it is, and the bool becomes "true", where a plain stream would write 1.
    TRACE_EVENT("navigation", "WithArgs", "site id", 7, "id", id, "flag", true,
                "value", Printable{3});
  }
  std::vector<TraceEvent> events = recorder.events();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ("navigation", events[0].category);
  EXPECT_EQ("NoArgs", events[0].name);
  EXPECT_TRUE(events[0].args.empty());
  EXPECT_EQ("WithArgs", events[1].name);
  EXPECT_EQ((Args{{"site id", "7"},
                  {"id", "p"},
                  {"flag", "true"},
                  {"value", "printable 3"}}),
            events[1].args);
  EXPECT_EQ(1u, recorder.EventsNamed("WithArgs").size());
}

TEST(TraceEventTest, NothingIsFormattedOrKeptWithoutASink) {
  ASSERT_FALSE(IsTracing());
  int formatted = 0;
  TRACE_EVENT("navigation", "Untraced", "value", Counted{&formatted});
  EXPECT_EQ(0, formatted);
  {
    test::TestTraceRecorder recorder;
    EXPECT_TRUE(IsTracing());
    TRACE_EVENT("navigation", "Traced", "value", Counted{&formatted});
    EXPECT_EQ(1, formatted);
  }
  EXPECT_FALSE(IsTracing());
  test::TestTraceRecorder later;
  EXPECT_TRUE(later.events().empty());
}

TEST(TraceEventTest, NestedRecordersRestoreTheOuterOne) {
  test::TestTraceRecorder outer;
  {
    test::TestTraceRecorder inner;
    TRACE_EVENT("navigation", "Inner");
    EXPECT_EQ(1u, inner.events().size());
  }
  TRACE_EVENT("navigation", "Outer");
  std::vector<TraceEvent> events = outer.events();
  // One event means that "Inner" was not passed on to the outer recorder.
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ("Outer", events[0].name);
}

}  // namespace
}  // namespace base::trace_event
