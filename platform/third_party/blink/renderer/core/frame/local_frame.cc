/*
 * Assembles the per-frame objects of a local frame and takes them through detachment. It also maps
 * points to positions and coordinates to the local root, and offers null-tolerant static wrappers
 * around the activation methods of Frame. Walks up the tree stop at the first parent that isn't
 * local, so the root they reach need not be the page's main frame.
 */
#include "third_party/blink/renderer/core/frame/local_frame.h"

#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/editing/editor.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/input/event_handler.h"
#include "third_party/blink/renderer/core/layout/hit_test_result.h"
#include "third_party/blink/renderer/core/page/page.h"

namespace blink {

LocalFrame::LocalFrame(Page& page, Frame* parent) : Frame(page, parent) {
  // The window comes first because the suggestion controller below is built from it.
  window_ = MakeGarbageCollected<LocalDOMWindow>(*this);
  view_ = MakeGarbageCollected<LocalFrameView>(*this);
  selection_ = MakeGarbageCollected<FrameSelection>(*this);
  editor_ = MakeGarbageCollected<Editor>(*this);
  text_suggestion_controller_ =
      MakeGarbageCollected<TextSuggestionController>(*window_);
  event_handler_ = MakeGarbageCollected<EventHandler>(*this);
}

LocalFrame::~LocalFrame() = default;

Settings* LocalFrame::GetSettings() const {
  Page* page = GetPage();
  // The page is null after Detach, so callers must expect null settings from then on.
  return page ? &page->GetSettings() : nullptr;
}

Document* LocalFrame::GetDocument() const {
  return window_ ? window_->document() : nullptr;
}

Position LocalFrame::PositionForPoint(const gfx::Point& point) const {
  Document* document = GetDocument();
  if (!document)
    return Position();
  return PositionForHitTestResult(HitTestDocument(*document, point));
}

LocalFrame& LocalFrame::LocalFrameRoot() {
  LocalFrame* frame = this;
  while (LocalFrame* parent = ToLocalFrameOrNull(frame->Parent()))
    frame = parent;
  return *frame;
}

void LocalFrame::ConvertToRootFrame(float* x, float* y) const {
  const LocalFrame* frame = this;
  while (const LocalFrame* parent = ToLocalFrameOrNull(frame->Parent())) {
    // One step per local ancestor: add the frame's offset in its parent, subtract the parent's
    // scroll. With offset (10, 20) and scroll (0, 5), the point (3, 4) becomes (13, 19). On the
    // local root itself the loop doesn't run and the point stays as it is.
    const gfx::Vector2d& scroll = parent->View()->ScrollOffset();
    *x += frame->offset_in_parent_.x - scroll.x;
    *y += frame->offset_in_parent_.y - scroll.y;
    frame = parent;
  }
}

scoped_refptr<base::SingleThreadTaskRunner> LocalFrame::GetTaskRunner(
    TaskType type) {
  return task_runners_.Get(type);
}

void LocalFrame::NotifyUserActivation(LocalFrame* frame) {
  if (frame)
    frame->NotifyUserActivationInFrameTree();
}

bool LocalFrame::HasTransientUserActivation(LocalFrame* frame) {
  // The qualified name is needed because this static method hides the base class's method of the
  // same name.
  return frame && frame->Frame::HasTransientUserActivation();
}

bool LocalFrame::ConsumeTransientUserActivation(LocalFrame* frame) {
  return frame && frame->ConsumeTransientUserActivationInFrameTree();
}

void LocalFrame::Detach() {
  if (IsDetached())
    return;
  // Tasks are cut off first, then the window's context is destroyed, and only then does the base
  // class clear the page and detach the children. Observers therefore run while this frame still
  // has its page, and a parent's context ends before those of its children.
  task_runners_.Shutdown();
  if (window_)
    window_->FrameDestroyed();
  Frame::Detach();
}

void LocalFrame::Trace(Visitor* visitor) const {
  visitor->Trace(window_);
  visitor->Trace(view_);
  visitor->Trace(selection_);
  visitor->Trace(editor_);
  visitor->Trace(text_suggestion_controller_);
  visitor->Trace(event_handler_);
  Frame::Trace(visitor);
}

}  // namespace blink
