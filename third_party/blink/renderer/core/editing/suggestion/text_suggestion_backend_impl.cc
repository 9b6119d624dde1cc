/*
 * Hands the browser's suggestion-menu calls to the frame's text suggestion controller, and a
 * request for a grammar review to the window's spell checker. Bind() attaches the mojo pipe the
 * calls arrive on. After that the methods run as tasks and keep no state of their own, so the open
 * menu and its marker belong to the controller. The frame can be gone when a call arrives, and the
 * call then does nothing.
 */
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_backend_impl.h"

#include <utility>

#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"

namespace blink {

TextSuggestionBackendImpl::TextSuggestionBackendImpl(LocalFrame& frame)
    : frame_(&frame) {}

TextSuggestionBackendImpl::~TextSuggestionBackendImpl() = default;

void TextSuggestionBackendImpl::Bind(
    mojo::PendingReceiver<mojom::TextSuggestionBackend> receiver) {
  // A pipe that is already bound stays in use and the new receiver is dropped, which closes its
  // pipe.
  if (!frame_ || receiver_.is_bound())
    return;
  // Incoming calls run on the frame's kInternalUserInteraction queue.
  receiver_.Bind(std::move(receiver),
                 frame_->GetTaskRunner(TaskType::kInternalUserInteraction));
}

void TextSuggestionBackendImpl::ApplySpellCheckSuggestion(
    const String& suggestion) {
  if (frame_) {
    frame_->GetTextSuggestionController()
        .ApplySpellCheckSuggestionWithGrammarResume(suggestion);
  }
}

void TextSuggestionBackendImpl::ApplyTextSuggestion(int32_t marker_tag,
                                                    int32_t suggestion_index) {
  if (frame_) {
    frame_->GetTextSuggestionController().ApplyTextSuggestion(marker_tag,
                                                              suggestion_index);
  }
}

// Deleting the text under a text suggestion menu and the custom
// dictionary are not offered on these pages.
void TextSuggestionBackendImpl::DeleteActiveSuggestionRange() {}
void TextSuggestionBackendImpl::OnNewWordAddedToDictionary(const String&) {}

void TextSuggestionBackendImpl::OnSuggestionMenuClosed() {
  if (frame_)
    frame_->GetTextSuggestionController().CloseSuggestionMenuAndResumeGrammar();
}

void TextSuggestionBackendImpl::SuggestionMenuTimeoutCallback(
    int32_t max_number_of_suggestions) {
  if (frame_) {
    frame_->GetTextSuggestionController().OpenMarkerSuggestionMenu(
        max_number_of_suggestions);
  }
}

void TextSuggestionBackendImpl::ForwardGrammarActionToSpellChecker() {
  if (!frame_)
    return;
  // This path goes on to the window, so it stops here once the window's context is destroyed; the
  // calls above leave that check to the controller.
  TextSuggestionController& controller = frame_->GetTextSuggestionController();
  if (!controller.IsAvailable())
    return;
  frame_->DomWindow()->GetSpellChecker().StartGrammarReviewNow();
}

void TextSuggestionBackendImpl::ForwardGrammarActionToSuggestionController() {
  if (frame_)
    frame_->GetTextSuggestionController().IgnoreGrammarSuggestionAtSelection();
}

void TextSuggestionBackendImpl::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
}

}  // namespace blink
