#ifndef BASE_MESSAGE_LOOP_MESSAGE_PUMP_TYPE_H_
#define BASE_MESSAGE_LOOP_MESSAGE_PUMP_TYPE_H_

namespace base {

// The kind of events a thread's loop waits for besides tasks. Our pump
// serves all kinds with the same task queue: object watchers and other I/O
// notifications arrive as posted tasks.
enum class MessagePumpType {
  DEFAULT,
  UI,
  IO,
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_PUMP_TYPE_H_
