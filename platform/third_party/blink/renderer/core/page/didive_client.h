#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_DIDIVE_CLIENT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_DIDIVE_CLIENT_H_

#include "base/time/time.h"

namespace blink {

class LocalFrameView;

// The page's client towards the browser window. Nothing draws frames
// here: each request for an animation frame is counted, with the last
// one's arguments.
class DidiveClient {
 public:
  DidiveClient() = default;
  DidiveClient(const DidiveClient&) = delete;
  DidiveClient& operator=(const DidiveClient&) = delete;

  void ScheduleAnimation(const LocalFrameView* view,
                         base::TimeDelta delay = base::TimeDelta(),
                         bool urgent = false) {
    ++schedule_animation_count_;
    last_view_ = view;
    last_delay_ = delay;
    last_urgent_ = urgent;
  }

  int schedule_animation_count() const { return schedule_animation_count_; }
  const LocalFrameView* last_view() const { return last_view_; }
  base::TimeDelta last_delay() const { return last_delay_; }
  bool last_urgent() const { return last_urgent_; }

 private:
  int schedule_animation_count_ = 0;
  const LocalFrameView* last_view_ = nullptr;
  base::TimeDelta last_delay_;
  bool last_urgent_ = false;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_DIDIVE_CLIENT_H_
