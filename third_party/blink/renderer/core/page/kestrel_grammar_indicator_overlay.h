#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_KESTREL_GRAMMAR_INDICATOR_OVERLAY_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_KESTREL_GRAMMAR_INDICATOR_OVERLAY_H_

#include <cstdint>

#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"

namespace blink {

class Element;
class LocalFrame;

// What the grammar badge shows.
enum class GrammarIndicatorState : int32_t {
  kHidden = 0,
  kChecking = 1,
  kClean = 2,
  kIssues = 3,
};

// The grammar badge of a local root frame: the review's state, the issue
// count and the field it belongs to. One exists per local root; its
// spell checker holds it.
class KestrelGrammarIndicatorOverlay final
    : public GarbageCollected<KestrelGrammarIndicatorOverlay> {
 public:
  explicit KestrelGrammarIndicatorOverlay(LocalFrame& frame);
  ~KestrelGrammarIndicatorOverlay() override;

  // Shows, updates or hides the badge (state 0 or no element hides it).
  void EnsureOverlay(int32_t state, int32_t issue_count, Element* element);
  void HideIndicator();

  int32_t state() const { return state_; }
  int32_t issue_count() const { return issue_count_; }
  Element* element() const { return element_.Get(); }
  LocalFrame* frame() const { return frame_.Get(); }
  bool has_frame_overlay() const { return has_frame_overlay_; }
  // How many EnsureOverlay calls changed what the badge shows.
  int change_count() const { return change_count_; }

  void Trace(Visitor* visitor) const override;

 private:
  Member<LocalFrame> frame_;
  WeakMember<Element> element_;
  int32_t state_ = 0;
  int32_t issue_count_ = 0;
  bool has_frame_overlay_ = false;
  int change_count_ = 0;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_KESTREL_GRAMMAR_INDICATOR_OVERLAY_H_
