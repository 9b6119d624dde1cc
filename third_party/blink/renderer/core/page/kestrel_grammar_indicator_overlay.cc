#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"

#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

KestrelGrammarIndicatorOverlay::KestrelGrammarIndicatorOverlay(
    LocalFrame& frame)
    : frame_(&frame) {}

KestrelGrammarIndicatorOverlay::~KestrelGrammarIndicatorOverlay() = default;

void KestrelGrammarIndicatorOverlay::EnsureOverlay(int32_t state,
                                                   int32_t issue_count,
                                                   Element* element) {
  if (state == 0 || !element) {
    if (state_ != 0 || has_frame_overlay_)
      HideIndicator();
    return;
  }
  bool changed = true;
  if (state == state_ && issue_count == issue_count_)
    changed = element != element_.Get();
  state_ = state;
  issue_count_ = issue_count;
  element_ = element;
  if (changed)
    ++change_count_;
}

void KestrelGrammarIndicatorOverlay::HideIndicator() {
  state_ = 0;
  issue_count_ = 0;
  element_ = nullptr;
  has_frame_overlay_ = false;
}

void KestrelGrammarIndicatorOverlay::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
  visitor->Trace(element_);
}

}  // namespace blink
