/*
 * Runs spell checks of editable elements and passes the answers on to the window's spell checker.
 * A content change posts one task, which finds the editable root around the caret and hands it to
 * the requester. The requester snapshots the range and its text in a numbered request, sends the
 * text to the client and gets the results back in DidCheck. The tree may change in between, so a
 * request works out its range afresh each time it is asked.
 */
#include "third_party/blink/renderer/core/editing/spellcheck/spell_check_requester.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/editing_utilities.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

namespace {

bool HoldsPosition(const Position& position) {
  if (position.IsNull() || !position.AnchorNode()->IsConnected())
    return false;
  const Node& node = *position.AnchorNode();
  int max = node.IsTextNode()
                ? static_cast<int>(static_cast<const Text&>(node).length())
                : static_cast<int>(node.CountChildren());
  // The node may have shrunk since the position was taken: offset 5 no longer holds once the text
  // is 4 characters long.
  return position.OffsetInContainerNode() <= max;
}

}  // namespace

EphemeralRange SpellCheckRequest::CheckingRange() const {
  // Both ends must hold before they are compared, since ComparePositions walks up from the anchors
  // and can't take a null one. Edits can also move the ends past each other, which gives a null
  // range too.
  if (!HoldsPosition(start_) || !HoldsPosition(end_) ||
      ComparePositions(start_, end_) > 0) {
    return EphemeralRange();
  }
  return EphemeralRange(start_, end_);
}

bool SpellCheckRequest::IsValid() const {
  return root_editable_element_ && root_editable_element_->IsConnected() &&
         !CheckingRange().IsNull();
}

void SpellCheckRequest::Trace(Visitor* visitor) const {
  visitor->Trace(start_);
  visitor->Trace(end_);
  visitor->Trace(root_editable_element_);
}

SpellCheckRequester::SpellCheckRequester(LocalDOMWindow& window)
    : window_(&window), client_(std::make_unique<WordListTextCheckClient>()) {}

SpellCheckRequester::~SpellCheckRequester() = default;

void SpellCheckRequester::RequestCheckingFor(Element& root) {
  EphemeralRange range = EphemeralRange::RangeOfContents(root);
  // The sequence is incremented before use, so the first request is number 1 and 0 means that
  // nothing was sent yet.
  auto* request = MakeGarbageCollected<SpellCheckRequest>(
      range, PlainText(range), &root, ++last_request_sequence_);
  // With zero latency the client runs the callback inside this call, so DidCheck can finish before
  // RequestCheckingFor returns. The callback keeps the request alive but holds the requester only
  // weakly, so a pending answer doesn't prolong the requester's life.
  client_->RequestCheckingOfText(
      request->GetText(),
      base::BindOnce(
          [](WeakPersistent<SpellCheckRequester> self,
             Persistent<SpellCheckRequest> request,
             Vector<TextCheckingResult> results) {
            if (self)
              self->DidCheck(request.Get(), std::move(results));
          },
          WrapWeakPersistent(this), WrapPersistent(request)));
}

void SpellCheckRequester::DidCheck(SpellCheckRequest* request,
                                   Vector<TextCheckingResult> results) {
  if (window_ && !window_->IsContextDestroyed())
    window_->GetSpellChecker().MarkAndReplaceFor(request, results);
  // Set after the marking, and also when the context is gone and the results were dropped.
  last_processed_sequence_ = request->Sequence();
}

void SpellCheckRequester::Trace(Visitor* visitor) const {
  visitor->Trace(window_);
}

IdleSpellCheckController::IdleSpellCheckController(LocalDOMWindow& window)
    : window_(&window) {}

IdleSpellCheckController::~IdleSpellCheckController() = default;

void IdleSpellCheckController::RespondToChangedContents() {
  if (idle_callback_posted_ || !window_ || window_->IsContextDestroyed())
    return;
  // Further changes before the task runs return early above, so a burst of edits costs one check.
  idle_callback_posted_ = true;
  window_->GetTaskRunner(TaskType::kInternalDefault)
      ->PostTask(FROM_HERE,
                 base::BindOnce(
                     [](WeakPersistent<IdleSpellCheckController> self) {
                       if (self)
                         self->HotModeInvocation();
                     },
                     WrapWeakPersistent(this)));
}

void IdleSpellCheckController::HotModeInvocation() {
  // Cleared before the early returns below; otherwise a run without a usable caret would block
  // later checks.
  idle_callback_posted_ = false;
  LocalFrame* frame = window_ ? window_->GetFrame() : nullptr;
  if (!frame)
    return;
  // The caret is read when the task runs, so the field checked is the one that holds it now, not
  // necessarily the one that changed.
  Position caret = frame->Selection().Start();
  if (caret.IsNull() || !caret.AnchorNode()->IsConnected())
    return;
  if (Element* root = RootEditableElementOf(caret))
    window_->GetSpellChecker().GetSpellCheckRequester().RequestCheckingFor(
        *root);
}

void IdleSpellCheckController::Trace(Visitor* visitor) const {
  visitor->Trace(window_);
}

}  // namespace blink
