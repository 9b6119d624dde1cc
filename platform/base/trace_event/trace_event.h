#ifndef BASE_TRACE_EVENT_TRACE_EVENT_H_
#define BASE_TRACE_EVENT_TRACE_EVENT_H_

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The engine's scoped trace event:
//
//   TRACE_EVENT("navigation", "SiteInstanceImpl::SetSite", "site id", id,
//               "url_info", url_info);
//
// marks the start of a slice named `name` in `category`, with argument
// names and values in pairs. Nothing is formatted unless a trace sink is
// installed; then each value is written as text (strings as they are,
// numbers in decimal, other types through their operator<<) and the sink
// receives the event on the thread that traced it.

namespace base::trace_event {

struct TraceEvent {
  std::string category;
  std::string name;
  // (argument name, value as text), in the order given.
  std::vector<std::pair<std::string, std::string>> args;
};

// Receives every trace event while installed. Called on any thread that
// traces, one event at a time.
class TraceSink {
 public:
  virtual void OnTraceEvent(const TraceEvent& event) = 0;

 protected:
  virtual ~TraceSink() = default;
};

// Installs `sink` (null removes it) and returns the one it replaces. The
// caller keeps `sink` alive until it is removed again.
TraceSink* SetTraceSink(TraceSink* sink);
bool IsTracing();
void AddTraceEvent(const TraceEvent& event);

namespace internal {

template <typename T>
std::string TraceValueToString(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else {
    static_assert(
        requires(std::ostream & out) { out << value; },
        "a trace argument needs an operator<<");
    std::ostringstream out;
    out << value;
    return out.str();
  }
}

inline void AppendArgs(TraceEvent&) {}

template <typename Value, typename... Rest>
void AppendArgs(TraceEvent& event,
                const char* arg_name,
                const Value& value,
                const Rest&... rest) {
  event.args.emplace_back(arg_name, TraceValueToString(value));
  AppendArgs(event, rest...);
}

class ScopedTraceEvent {
 public:
  template <typename... Args>
  ScopedTraceEvent(const char* category,
                   const char* name,
                   const Args&... args) {
    static_assert(sizeof...(Args) % 2 == 0,
                  "trace arguments come in name and value pairs");
    if (!IsTracing()) {
      return;
    }
    TraceEvent event{category, name, {}};
    AppendArgs(event, args...);
    AddTraceEvent(event);
  }
  ScopedTraceEvent(const ScopedTraceEvent&) = delete;
  ScopedTraceEvent& operator=(const ScopedTraceEvent&) = delete;
};

}  // namespace internal
}  // namespace base::trace_event

#define KESTREL_TRACE_CONCAT_INNER(a, b) a##b
#define KESTREL_TRACE_CONCAT(a, b) KESTREL_TRACE_CONCAT_INNER(a, b)

#define TRACE_EVENT(category, name, ...)                                \
  ::base::trace_event::internal::ScopedTraceEvent KESTREL_TRACE_CONCAT( \
      kestrel_trace_event_, __LINE__)(category,                         \
                                      name __VA_OPT__(, ) __VA_ARGS__)

#endif  // BASE_TRACE_EVENT_TRACE_EVENT_H_
