#ifndef THIRD_PARTY_BLINK_PUBLIC_COMMON_FRAME_USER_ACTIVATION_STATE_H_
#define THIRD_PARTY_BLINK_PUBLIC_COMMON_FRAME_USER_ACTIVATION_STATE_H_

#include "base/time/time.h"

namespace blink {

// How long a user's activation (a click, a key press) lets a frame do what
// needs one.
inline constexpr base::TimeDelta kActivationLifespan = base::Seconds(5);

// A frame's transient user activation: it lasts kActivationLifespan after
// each activation, or until an API that needs one consumes it.
class UserActivationState {
 public:
  void Activate();

  // Whether the last activation is recent and not consumed yet.
  bool IsActive() const;
  // Ends the transient activation; returns whether there was one.
  bool ConsumeIfActive();

 private:
  bool is_active_ = false;
  base::TimeTicks transient_end_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_COMMON_FRAME_USER_ACTIVATION_STATE_H_
