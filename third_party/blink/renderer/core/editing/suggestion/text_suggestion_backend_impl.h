/*
 * Declares the page's end of the browser's suggestion-menu interface, a garbage-collected object
 * that mojo calls through its overrides. It is created for a frame, then Bind() connects it; until
 * then no calls arrive.
 */
#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SUGGESTION_TEXT_SUGGESTION_BACKEND_IMPL_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SUGGESTION_TEXT_SUGGESTION_BACKEND_IMPL_H_

#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "third_party/blink/public/mojom/input/text_suggestion_mojom_blink.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"

namespace blink {

class LocalFrame;

// A frame's receiver of the browser's suggestion-menu calls; each goes to
// the frame's text-suggestion controller or spell checker.
class TextSuggestionBackendImpl final
    : public GarbageCollected<TextSuggestionBackendImpl>,
      public mojom::TextSuggestionBackend {
 public:
  explicit TextSuggestionBackendImpl(LocalFrame& frame);
  ~TextSuggestionBackendImpl() override;

  void Bind(mojo::PendingReceiver<mojom::TextSuggestionBackend> receiver);

  void ApplySpellCheckSuggestion(const String& suggestion) override;
  void ApplyTextSuggestion(int32_t marker_tag,
                           int32_t suggestion_index) override;
  void DeleteActiveSuggestionRange() override;
  void OnNewWordAddedToDictionary(const String& word) override;
  void OnSuggestionMenuClosed() override;
  void SuggestionMenuTimeoutCallback(
      int32_t max_number_of_suggestions) override;
  void StartGrammarReview() override { ForwardGrammarActionToSpellChecker(); }
  // Like StartGrammarReview(), passes straight on to a public Forward method, which holds the
  // frame check.
  void IgnoreGrammarSuggestion() override {
    ForwardGrammarActionToSuggestionController();
  }

  void ForwardGrammarActionToSpellChecker();
  void ForwardGrammarActionToSuggestionController();

  void Trace(Visitor* visitor) const override;

 private:
  // Weak, so this object does not keep the frame alive. The collector clears it when the frame
  // dies, hence the null tests before its use.
  WeakMember<LocalFrame> frame_;
  // Built on `this`, so messages on the bound pipe call the overrides above.
  mojo::Receiver<mojom::TextSuggestionBackend> receiver_{this};
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SUGGESTION_TEXT_SUGGESTION_BACKEND_IMPL_H_
