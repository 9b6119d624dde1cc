/*
 * Tracks activation by a flag and an end time that must both hold; consuming clears the flag
 * alone.
 */
#include "third_party/blink/public/common/frame/user_activation_state.h"

namespace blink {

void UserActivationState::Activate() {
  is_active_ = true;
  transient_end_ = base::TimeTicks::Now() + kActivationLifespan;
}

bool UserActivationState::IsActive() const {
  // The end is exclusive: activated at 10 s, it reads false from 15 s on.
  return is_active_ && base::TimeTicks::Now() < transient_end_;
}

bool UserActivationState::ConsumeIfActive() {
  const bool was_active = IsActive();
  is_active_ = false;
  return was_active;
}

}  // namespace blink
