#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_KESTREL_GRAMMAR_INDICATOR_OVERLAY_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_KESTREL_GRAMMAR_INDICATOR_OVERLAY_H_

#include <cstdint>

#include "third_party/blink/renderer/core/frame/frame_overlay.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"
#include "third_party/blink/renderer/platform/timer.h"
#include "ui/gfx/geometry/point_f.h"
#include "ui/gfx/geometry/rect_f.h"

namespace blink {

class Element;
class GraphicsContext;
class LocalFrame;

// What the grammar badge shows.
enum class GrammarIndicatorState : int32_t {
  kHidden = 0,
  kChecking = 1,
  kClean = 2,
  kIssues = 3,
};

// The grammar badge of a local root frame: a round mark over the
// bottom-right corner of the field under review, grey with a turning arc
// while checking, green with a check mark when clean, red with the issue
// count otherwise. One exists per local root; its spell checker holds it.
// It draws through a frame overlay of the local root while shown.
class KestrelGrammarIndicatorOverlay final
    : public GarbageCollected<KestrelGrammarIndicatorOverlay> {
 public:
  using Timer =
      DisallowNewWrapper<HeapTaskRunnerTimer<KestrelGrammarIndicatorOverlay>>;

  explicit KestrelGrammarIndicatorOverlay(LocalFrame& frame);
  ~KestrelGrammarIndicatorOverlay() override;

  // Shows, updates or hides the badge (state 0 or no element hides it).
  void EnsureOverlay(int32_t state, int32_t issue_count, Element* element);
  // The badge rectangle for the current element, state and zoom, in the
  // local root's coordinates; all zero when there is none.
  gfx::RectF ComputeIndicatorRect() const;
  // Whether `point` (root-frame coordinates) lies in the badge; a hit
  // starts the walk-through over the field's issues.
  bool IndicatorHitTest(const gfx::PointF& point);
  // Whether the badge is shown and `point` (root-frame coordinates) lies
  // in its last computed rectangle, left and top edges included.
  bool ContainsPoint(const gfx::PointF& point) const;
  // Asks the browser for the grammar review menu of the field, with its
  // text and the whole corrected text, at the badge's centre.
  void ShowIndicatorMenu();
  // Follows the field: hides the badge once the field is gone, else
  // repaints when its rectangle moved.
  void GrammarIndicatorRectUpdate();
  void OnIndicatorSpinTimerFired(TimerBase*);
  void HideIndicator();
  void StopTimersAndRemoveOverlay();
  // Asks for a repaint of the local root's view.
  void InvalidateFrameLayoutViewPaint();

  int32_t state() const { return state_; }
  int32_t issue_count() const { return issue_count_; }
  Element* element() const { return element_.Get(); }
  LocalFrame* frame() const { return frame_.Get(); }
  FrameOverlay* frame_overlay() const { return frame_overlay_.Get(); }
  bool has_frame_overlay() const { return frame_overlay_; }
  const gfx::RectF& rect() const { return rect_; }
  // Null until first needed.
  const Timer* rect_sync_timer() const { return rect_sync_timer_.Get(); }
  const Timer* spin_timer() const { return spin_timer_.Get(); }

  void Trace(Visitor* visitor) const override;

 private:
  void OnRectSyncTimerFired(TimerBase*);
  Timer* CreateTimer(
      void (KestrelGrammarIndicatorOverlay::*function)(TimerBase*));

  Member<LocalFrame> frame_;
  WeakMember<Element> element_;
  Member<FrameOverlay> frame_overlay_;
  // Owned by `frame_overlay_`.
  FrameOverlay::Delegate* delegate_ = nullptr;
  Member<Timer> rect_sync_timer_;
  Member<Timer> spin_timer_;
  int32_t state_ = 0;
  int32_t issue_count_ = 0;
  gfx::RectF rect_;
};

// Draws the badge into its frame overlay.
class KestrelGrammarIndicatorOverlayDelegate final
    : public FrameOverlay::Delegate {
 public:
  explicit KestrelGrammarIndicatorOverlayDelegate(
      KestrelGrammarIndicatorOverlay* badge);
  ~KestrelGrammarIndicatorOverlayDelegate() override;

  void PaintFrameOverlay(const FrameOverlay& overlay,
                         GraphicsContext& context,
                         const gfx::Size& view_size) const override;
  void PaintIndicator(const FrameOverlay& overlay,
                      GraphicsContext& context,
                      const gfx::Size& view_size) const;

 private:
  WeakPersistent<KestrelGrammarIndicatorOverlay> badge_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_KESTREL_GRAMMAR_INDICATOR_OVERLAY_H_
