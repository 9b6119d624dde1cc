#ifndef THIRD_PARTY_BLINK_PUBLIC_PLATFORM_TASK_TYPE_H_
#define THIRD_PARTY_BLINK_PUBLIC_PLATFORM_TASK_TYPE_H_

namespace blink {

// The kinds of task a frame or window posts, by the engine's numbers. Only
// the ones the product posts are named; every other value is a valid task
// type too.
enum class TaskType : unsigned char {
  kMiscPlatformAPI = 22,
  kInternalDefault = 23,
  kInternalUserInteraction = 32,
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_PLATFORM_TASK_TYPE_H_
