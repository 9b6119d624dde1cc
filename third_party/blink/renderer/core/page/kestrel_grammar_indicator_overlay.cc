/*
 * Draws a small round badge in the bottom right corner of a field, showing whether its text is
 * being checked, is clean or has issues. EnsureOverlay takes the state, the count and the field,
 * creates the frame overlay on first need and runs two repeating timers, one that follows the
 * field's box and one that turns the arc during a check. The overlay owns a delegate that reads
 * the badge's state back at paint time. Hit tests and the menu use the stored rectangle instead.
 * State 0 means hidden, and HideIndicator resets everything together.
 */
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "base/check.h"
#include "base/time/time.h"
#include "third_party/blink/public/platform/task_type.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/html/forms/text_control_element.h"
#include "third_party/blink/renderer/core/layout/layout_view.h"
#include "third_party/blink/renderer/core/page/page.h"
#include "third_party/blink/renderer/core/style/computed_style.h"
#include "third_party/blink/renderer/platform/fonts/font.h"
#include "third_party/blink/renderer/platform/fonts/font_description.h"
#include "third_party/blink/renderer/platform/graphics/color.h"
#include "third_party/blink/renderer/platform/graphics/graphics_context.h"
#include "third_party/blink/renderer/platform/graphics/paint/drawing_recorder.h"
#include "third_party/blink/renderer/platform/graphics/path.h"
#include "third_party/blink/renderer/platform/text/text_run.h"

namespace blink {

namespace {

// A field that moves without any call to the badge is noticed within about this time.
constexpr base::TimeDelta kRectSyncInterval = base::Milliseconds(200);
// About 30 repaints a second while the arc turns.
constexpr base::TimeDelta kSpinInterval = base::Milliseconds(33);

// The badge's side and its distance from the field's right and bottom
// edges at a device pixel ratio of 1.
constexpr float kSide = 18;
constexpr float kInset = 6;
// From this ratio on the badge stops growing, at a side of 18 * 4 = 72 and an inset of 24.
constexpr float kMaxZoom = 4;
constexpr float kStrokeThickness = 2;
constexpr float kTwoPi = 6.2831855f;
// Three quarters of a full turn (1.5 * pi), which leaves a gap that makes the turning visible.
constexpr float kArcSweep = 4.712389f;

// The fill of each shown state, by state minus one.
constexpr Color kFillColors[] = {
    Color::FromRGB(158, 158, 158),  // checking
    Color::FromRGB(46, 125, 50),    // clean
    Color::FromRGB(198, 40, 40),    // issues
};

}  // namespace

KestrelGrammarIndicatorOverlay::KestrelGrammarIndicatorOverlay(
    LocalFrame& frame)
    : frame_(&frame) {}

KestrelGrammarIndicatorOverlay::~KestrelGrammarIndicatorOverlay() = default;

// Needs a frame for its task runner. The callers reach it only with a frame at hand or with an
// overlay, which is created only for a frame.
KestrelGrammarIndicatorOverlay::Timer*
KestrelGrammarIndicatorOverlay::CreateTimer(
    void (KestrelGrammarIndicatorOverlay::*function)(TimerBase*)) {
  return MakeGarbageCollected<Timer>(
      frame_->GetTaskRunner(TaskType::kInternalDefault), this, function);
}

// May be called repeatedly with the same values; the overlay and the timers are then reused. State
// 0 or a null field hides the badge.
void KestrelGrammarIndicatorOverlay::EnsureOverlay(int32_t state,
                                                   int32_t issue_count,
                                                   Element* element) {
  if (state == 0 || !element) {
    if (state_ != 0 || frame_overlay_)
      HideIndicator();
    return;
  }
  // Stays true unless state, count and field are all the same as before; only a difference asks
  // for a repaint at the end.
  bool changed = true;
  if (state == state_ && issue_count == issue_count_)
    changed = element != element_.Get();
  state_ = state;
  issue_count_ = issue_count;
  element_ = element;

  if (!frame_overlay_ && frame_) {
    auto delegate =
        std::make_unique<KestrelGrammarIndicatorOverlayDelegate>(this);
    // The raw pointer is taken before the move, as the overlay owns the delegate from then on. It
    // must be cleared no later than the overlay goes.
    delegate_ = delegate.get();
    frame_overlay_ =
        MakeGarbageCollected<FrameOverlay>(frame_.Get(), std::move(delegate));
    if (!rect_sync_timer_) {
      rect_sync_timer_ =
          CreateTimer(&KestrelGrammarIndicatorOverlay::OnRectSyncTimerFired);
    }
    rect_sync_timer_->Value().Start(kRectSyncInterval, kRectSyncInterval,
                                    FROM_HERE);
  }

  // Must follow the assignments above, because the computation reads the state and the field.
  rect_ = ComputeIndicatorRect();

  if (frame_overlay_ &&
      state_ == static_cast<int32_t>(GrammarIndicatorState::kChecking)) {
    if (!spin_timer_) {
      spin_timer_ = CreateTimer(
          &KestrelGrammarIndicatorOverlay::OnIndicatorSpinTimerFired);
    }
    // A running timer is left alone; restarting it on every call would keep putting off the next
    // tick.
    if (!spin_timer_->Value().IsActive())
      spin_timer_->Value().Start(kSpinInterval, kSpinInterval, FROM_HERE);
  } else if (spin_timer_) {
    // The other states are still pictures and need no regular repaint.
    spin_timer_->Value().Stop();
  }

  if (changed)
    InvalidateFrameLayoutViewPaint();
}

// Returns an empty rectangle when there is nothing to show. For a box at 0, 0 that is 100 wide and
// 12 high, at ratio 1, the side is min(12, 100, 18) = 12, x is 100 - 12 - 6 = 82, and y would be
// -6 and is raised to the box's top, 0.
gfx::RectF KestrelGrammarIndicatorOverlay::ComputeIndicatorRect() const {
  Element* element = element_.Get();
  if (!element || state_ == 0)
    return gfx::RectF();
  gfx::Rect box = element->VisibleBoundsInLocalRoot();
  if (box.width() == 0 || box.height() == 0)
    return gfx::RectF();
  float zoom = 1;
  if (frame_) {
    // The ratio the page reads, narrowed to float before the clamp.
    double ratio = frame_->GetPage() ? frame_->DevicePixelRatio() : 0.0;
    float narrowed = static_cast<float>(ratio);
    // Ratios below 1, including the 0 used without a page, count as 1. A ratio of 2 doubles side
    // and inset to 36 and 12.
    zoom = narrowed < 1 ? 1 : std::min(narrowed, kMaxZoom);
  }
  float side = std::min({static_cast<float>(box.height()),
                         static_cast<float>(box.width()), kSide * zoom});
  if (side <= 0)
    return gfx::RectF();
  float inset = kInset * zoom;
  // In a narrow or low field the inset gives way first, so the badge does not start left of or
  // above the field.
  float x = std::max(static_cast<float>(box.x()) + box.width() - side - inset,
                     static_cast<float>(box.x()));
  float y = std::max(static_cast<float>(box.y()) + box.height() - side - inset,
                     static_cast<float>(box.y()));
  return gfx::RectF(x, y, side, side);
}

bool KestrelGrammarIndicatorOverlay::ContainsPoint(
    const gfx::PointF& point) const {
  // Left and top edges count as inside, right and bottom do not: with x = 296 and a side of 18,
  // 296 hits and 314 misses. An empty rectangle contains no point.
  return state_ != 0 && frame_overlay_ && rect_.x() <= point.x() &&
         point.x() < rect_.x() + rect_.width() && rect_.y() <= point.y() &&
         point.y() < rect_.y() + rect_.height();
}

// More than a test: a hit also starts the walk-through in the field's window. The result is true
// for any point on the badge, even if the field is gone and nothing was started.
bool KestrelGrammarIndicatorOverlay::IndicatorHitTest(
    const gfx::PointF& point) {
  if (!ContainsPoint(point))
    return false;
  if (Element* element = element_.Get()) {
    LocalDOMWindow* window = element->GetDocument().domWindow();
    DCHECK(window);
    if (window)
      window->GetSpellChecker().BeginGrammarWalkthrough();
  }
  return true;
}

void KestrelGrammarIndicatorOverlay::ShowIndicatorMenu() {
  Element* element = element_.Get();
  if (!element || !frame_)
    return;
  String text;
  Element* scope = nullptr;
  // A text control keeps its text in an inner editor, so the value comes from the control and the
  // correction is built over that editor. Other fields serve as their own scope.
  if (TextControlElement* control = ToTextControlOrNull(element)) {
    text = control->Value();
    scope = control->InnerEditorElement();
  } else {
    text = PlainText(EphemeralRange::RangeOfContents(*element));
    scope = element;
  }
  // Stays a null string without a scope or a window; the menu is requested all the same.
  String corrected;
  LocalDOMWindow* window = element->GetDocument().domWindow();
  if (scope && window)
    corrected = window->GetSpellChecker().BuildGrammarCorrectedText(scope);
  // The menu is placed at the badge's centre, taken from the stored rectangle, not at the point of
  // the click.
  frame_->GetTextSuggestionController().RequestGrammarReviewMenu(
      rect_.x() + rect_.width() / 2, rect_.y() + rect_.height() / 2, text,
      corrected);
}

void KestrelGrammarIndicatorOverlay::GrammarIndicatorRectUpdate() {
  if (state_ == 0)
    return;
  Element* element = element_.Get();
  // A field taken out of the document would otherwise keep its badge and a timer running for it.
  if (!element || !element->IsConnected() || !frame_ || !frame_->View()) {
    HideIndicator();
    return;
  }
  gfx::RectF rect = ComputeIndicatorRect();
  // Most ticks find the field where it was; leaving here spares a repaint five times a second.
  if (rect == rect_)
    return;
  rect_ = rect;
  InvalidateFrameLayoutViewPaint();
}

void KestrelGrammarIndicatorOverlay::OnRectSyncTimerFired(TimerBase*) {
  GrammarIndicatorRectUpdate();
}

void KestrelGrammarIndicatorOverlay::OnIndicatorSpinTimerFired(TimerBase*) {
  // The tick stores no angle, it only asks for a repaint; the painter works out the angle from the
  // clock.
  if (state_ == static_cast<int32_t>(GrammarIndicatorState::kChecking) &&
      frame_overlay_) {
    InvalidateFrameLayoutViewPaint();
    return;
  }
  // The check ended or the overlay went away since the last tick, so the timer stops itself.
  if (spin_timer_)
    spin_timer_->Value().Stop();
}

// The state is cleared before the overlay is removed, so a paint request in between would find
// state 0 and draw nothing.
void KestrelGrammarIndicatorOverlay::HideIndicator() {
  state_ = 0;
  issue_count_ = 0;
  element_ = nullptr;
  rect_ = gfx::RectF();
  StopTimersAndRemoveOverlay();
}

void KestrelGrammarIndicatorOverlay::StopTimersAndRemoveOverlay() {
  // The timers are stopped but kept, and the next EnsureOverlay starts the same objects again.
  if (rect_sync_timer_)
    rect_sync_timer_->Value().Stop();
  if (spin_timer_)
    spin_timer_->Value().Stop();
  delegate_ = nullptr;
  if (!frame_overlay_)
    return;
  // The member is cleared before Destroy, so code that runs during the removal already sees a
  // badge without an overlay.
  FrameOverlay* overlay = frame_overlay_.Get();
  frame_overlay_ = nullptr;
  if (frame_ && frame_->View())
    overlay->Destroy();
}

// Two steps are needed: the layout view is marked so that cached paint is not reused, and an
// animation frame is scheduled so that the repaint happens without waiting for some other change.
void KestrelGrammarIndicatorOverlay::InvalidateFrameLayoutViewPaint() {
  if (!frame_)
    return;
  Page* page = frame_->GetPage();
  if (!page)
    return;
  if (Document* document = frame_->GetDocument()) {
    if (LayoutView* layout_view = document->GetLayoutView()) {
      layout_view->SetShouldDoFullPaintInvalidation(
          PaintInvalidationReason::kOverlay);
    }
  }
  if (LocalFrameView* view = frame_->View())
    page->GetDidiveClient().ScheduleAnimation(view, base::TimeDelta(), false);
}

// Heap references have to be listed here to be kept alive. The delegate pointer is left out
// because the overlay owns that object.
void KestrelGrammarIndicatorOverlay::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
  visitor->Trace(element_);
  visitor->Trace(frame_overlay_);
  visitor->Trace(rect_sync_timer_);
  visitor->Trace(spin_timer_);
}

KestrelGrammarIndicatorOverlayDelegate::KestrelGrammarIndicatorOverlayDelegate(
    KestrelGrammarIndicatorOverlay* badge)
    : badge_(badge) {}

KestrelGrammarIndicatorOverlayDelegate::
    ~KestrelGrammarIndicatorOverlayDelegate() = default;

void KestrelGrammarIndicatorOverlayDelegate::PaintFrameOverlay(
    const FrameOverlay& overlay,
    GraphicsContext& context,
    const gfx::Size& view_size) const {
  PaintIndicator(overlay, context, view_size);
}

void KestrelGrammarIndicatorOverlayDelegate::PaintIndicator(
    const FrameOverlay& overlay,
    GraphicsContext& context,
    const gfx::Size& view_size) const {
  // The badge may be gone or hidden by the time a frame is painted, so both are checked before
  // anything is drawn.
  KestrelGrammarIndicatorOverlay* badge = badge_.Get();
  if (!badge || badge->state() == 0)
    return;
  // Computed from the field's present box, not taken from the last timer tick, so the badge is
  // painted where the field is now.
  gfx::RectF r = badge->ComputeIndicatorRect();
  if (r.width() == 0 || r.height() == 0)
    return;
  // Only the three shown states have a colour; anything else draws
  // nothing rather than reading past the table.
  const size_t color_index = static_cast<size_t>(badge->state()) - 1;
  // States 1 to 3 map to 0 to 2. A negative state wraps to a huge index, so the one comparison
  // below catches it too, also in builds where DCHECK does nothing.
  DCHECK_LT(color_index, std::size(kFillColors));
  if (color_index >= std::size(kFillColors))
    return;
  // An unchanged drawing is replayed from the cache. The arc turns only because each spin tick
  // invalidates the paint first.
  if (DrawingRecorder::UseCachedDrawingIfPossible(context, overlay,
                                                  DisplayItem::kFrameOverlay)) {
    return;
  }
  DrawingRecorder recorder(
      context, overlay, DisplayItem::kFrameOverlay,
      gfx::Rect(0, 0, view_size.width(), view_size.height()));
  // Keeps the colours as given when the page is drawn in dark mode.
  const AutoDarkMode no_dark_mode = AutoDarkMode::Disabled();
  context.SetFillColor(kFillColors[color_index]);
  context.FillEllipse(r, no_dark_mode);

  const float cx = r.x() + r.width() / 2;
  const float cy = r.y() + r.height() / 2;
  const float s = r.width();
  switch (static_cast<GrammarIndicatorState>(badge->state())) {
    case GrammarIndicatorState::kChecking: {
      double now =
          (base::TimeTicks::Now() - base::TimeTicks()).InMicroseconds() /
          1000000.0;
      // One turn a second: at 12.25 s the fraction 0.25 gives a start of about 1.57, a quarter
      // turn. The remainder is taken in double, since a long uptime in float would lose the
      // fraction.
      float start = static_cast<float>(std::fmod(now, 1.0)) * kTwoPi;
      Path arc;
      arc.AddEllipse(gfx::PointF(cx, cy), 0.3f * s, 0.3f * s, start,
                     start + kArcSweep);
      context.SetStrokeColor(Color::kWhite);
      context.SetStrokeThickness(kStrokeThickness);
      context.StrokePath(arc, no_dark_mode);
      break;
    }
    case GrammarIndicatorState::kClean: {
      // With a side of 18, l is about 4: the tick runs from 4 left of the centre, down to 1 left
      // and 3 below, then up to 4 right and 3 above.
      const float l = 0.22f * s;
      Path check;
      check.MoveTo(gfx::PointF(cx - l, cy));
      check.AddLineTo(gfx::PointF(cx - 0.25f * l, cy + 0.8f * l));
      check.AddLineTo(gfx::PointF(cx + l, cy - 0.8f * l));
      context.SetStrokeColor(Color::kWhite);
      context.SetStrokeThickness(kStrokeThickness);
      context.StrokePath(check, no_dark_mode);
      break;
    }
    case GrammarIndicatorState::kIssues: {
      const int32_t count = badge->issue_count();
      // Without a positive count the red circle stays empty.
      if (count < 1)
        break;
      // 9 is drawn as "9", 10 and more as "9+", so the text stays within two characters.
      String text =
          count < 10 ? String::FromUTF8(std::to_string(count)) : String(u"9+");
      Element* element = badge->element();
      const ComputedStyle* style =
          element ? element->GetComputedStyle() : nullptr;
      // Starts from the field's own font, or the default without a style; size and weight are then
      // overridden to suit the badge.
      FontDescription description =
          style ? style->GetFontDescription() : FontDescription();
      description.SetComputedSize(
          std::min(0.6f * s, std::numeric_limits<float>::max()));
      description.SetWeight(kBoldWeightValue);
      Font font(description,
                style ? style->GetFont().GetFontSelector() : nullptr);
      if (!context.HasCanvas() || text.empty() || font.ShouldSkipDrawing())
        break;
      TextRun run(text);
      const float width = font.Width(run);
      const FontMetrics& metrics = font.PrimaryFont()->GetFontMetrics();
      // Centres the text box, not the baseline. With an ascent of 10 and a descent of 2 the
      // baseline lies 4 below the centre, so the text reaches from 6 above to 6 below it.
      gfx::PointF origin(cx - width / 2,
                         cy + (metrics.Ascent() - metrics.Descent()) / 2);
      context.SetFillColor(Color::kWhite);
      context.DrawText(font, run, origin, no_dark_mode);
      break;
    }
    // State 0 has already returned at the top; the case only completes the switch.
    case GrammarIndicatorState::kHidden:
      break;
  }
}

}  // namespace blink
