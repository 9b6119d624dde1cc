/*
 * Runs a frame view's update in a fixed order (layout, pre-paint, paint, commit) and converts
 * between document and viewport coordinates. Each phase handles the page's validation message
 * overlay for the main frame alone, then the grammar badge of the frame's window. Without a page
 * the phases do nothing. Painting goes through a context built on the view's own paint controller,
 * which is committed last.
 */
#include "third_party/blink/renderer/core/frame/local_frame_view.h"

#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/frame/frame_overlay.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"
#include "third_party/blink/renderer/core/page/page.h"
#include "third_party/blink/renderer/platform/graphics/graphics_context.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

namespace {

// The grammar badge of `frame`'s window, while it has an overlay.
KestrelGrammarIndicatorOverlay* InstalledBadge(LocalFrame& frame) {
  LocalDOMWindow* window = frame.DomWindow();
  if (!window)
    return nullptr;
  KestrelGrammarIndicatorOverlay* badge = window->GetSpellChecker().indicator();
  // Callers use frame_overlay() without a null check, so a badge that has no overlay counts as
  // absent. Each phase asks anew instead of keeping the pointer, since an earlier phase may have
  // changed the badge.
  return badge && badge->frame_overlay() ? badge : nullptr;
}

}  // namespace

LocalFrameView::LocalFrameView(LocalFrame& frame) : frame_(&frame) {}

LocalFrameView::~LocalFrameView() = default;

const gfx::Vector2d& LocalFrameView::FrameLocation() const {
  return frame_->OffsetInParent();
}

gfx::Rect LocalFrameView::VisibleContentRect() const {
  return gfx::Rect(scroll_offset_.x, scroll_offset_.y, viewport_size_.width(),
                   viewport_size_.height());
}

// Scrolled by (0, 100), a document rect at (20, 130) lands at (20, 30); the size is unchanged and
// nothing is clipped to the viewport. ViewportToDocument() is the inverse for points.
gfx::Rect LocalFrameView::DocumentToViewport(const gfx::Rect& rect) const {
  gfx::Rect result = rect;
  result.Offset({-scroll_offset_.x, -scroll_offset_.y});
  return result;
}

gfx::Point LocalFrameView::ViewportToDocument(const gfx::Point& point) const {
  return {point.x + scroll_offset_.x, point.y + scroll_offset_.y};
}

void LocalFrameView::UpdateAllLifecyclePhases() {
  ++lifecycle_update_count_;
  RunStyleAndLayoutLifecyclePhases();
  RunPrePaintLifecyclePhase();
  GraphicsContext context(paint_controller_);
  PaintOverlays(context);
  // Must follow PaintOverlays(), whose drawing reaches this controller through the context.
  paint_controller_.CommitNewDisplayItems();
}

void LocalFrameView::RunStyleAndLayoutLifecyclePhases() {
  Page* page = frame_->GetPage();
  if (!page)
    return;
  if (frame_->IsMainFrame())
    page->GetValidationMessageClient().LayoutOverlay();
  if (KestrelGrammarIndicatorOverlay* badge = InstalledBadge(*frame_))
    badge->GrammarIndicatorRectUpdate();
}

void LocalFrameView::RunPrePaintLifecyclePhase() {
  Page* page = frame_->GetPage();
  if (!page)
    return;
  if (frame_->IsMainFrame())
    page->GetValidationMessageClient().UpdatePrePaint();
  if (KestrelGrammarIndicatorOverlay* badge = InstalledBadge(*frame_)) {
    badge->frame_overlay()->UpdatePrePaint();
    // While the badge is in kChecking, each pre-paint pass invalidates it again.
    if (badge->state() ==
        static_cast<int32_t>(GrammarIndicatorState::kChecking)) {
      badge->InvalidateFrameLayoutViewPaint();
    }
  }
}

void LocalFrameView::PaintOverlays(GraphicsContext& context) {
  Page* page = frame_->GetPage();
  if (!page)
    return;
  if (frame_->IsMainFrame())
    page->GetValidationMessageClient().PaintOverlay(context);
  if (KestrelGrammarIndicatorOverlay* badge = InstalledBadge(*frame_))
    badge->frame_overlay()->Paint(context);
}

void LocalFrameView::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
}

}  // namespace blink
