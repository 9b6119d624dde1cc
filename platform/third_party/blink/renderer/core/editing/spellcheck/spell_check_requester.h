#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_SPELL_CHECK_REQUESTER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_SPELL_CHECK_REQUESTER_H_

#include <memory>

#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/spellcheck/text_check_client.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

namespace blink {

class Element;
class LocalDOMWindow;

// One spell check of a range: the range's ends, its text when it was
// sent, and the root editable element it lies in.
class SpellCheckRequest final : public GarbageCollected<SpellCheckRequest> {
 public:
  SpellCheckRequest(const EphemeralRange& checking_range,
                    const String& text,
                    Element* root_editable_element,
                    int sequence)
      : start_(checking_range.StartPosition()),
        end_(checking_range.EndPosition()),
        text_(text),
        root_editable_element_(root_editable_element),
        sequence_(sequence) {}

  // Null once the tree around the range changed so that its ends no
  // longer hold.
  EphemeralRange CheckingRange() const;
  const String& GetText() const { return text_; }
  Element* RootEditableElement() const { return root_editable_element_.Get(); }
  int Sequence() const { return sequence_; }
  bool IsValid() const;

  void Trace(Visitor* visitor) const override;

 private:
  Position start_;
  Position end_;
  const String text_;
  Member<Element> root_editable_element_;
  const int sequence_;
};

// Sends ranges to the platform's text-check client and hands each answer
// to the window's spell checker (SpellChecker::MarkAndReplaceFor).
class SpellCheckRequester final : public GarbageCollected<SpellCheckRequester> {
 public:
  explicit SpellCheckRequester(LocalDOMWindow& window);
  ~SpellCheckRequester() override;

  WordListTextCheckClient& Client() { return *client_; }

  // Checks the contents of the editable element `root`.
  void RequestCheckingFor(Element& root);
  int last_request_sequence() const { return last_request_sequence_; }
  int last_processed_sequence() const { return last_processed_sequence_; }

  void Trace(Visitor* visitor) const override;

 private:
  void DidCheck(SpellCheckRequest* request, Vector<TextCheckingResult> results);

  Member<LocalDOMWindow> window_;
  const std::unique_ptr<WordListTextCheckClient> client_;
  int last_request_sequence_ = 0;
  int last_processed_sequence_ = 0;
};

// Checks the field under the caret once the document is idle after a
// change of its contents.
class IdleSpellCheckController final
    : public GarbageCollected<IdleSpellCheckController> {
 public:
  explicit IdleSpellCheckController(LocalDOMWindow& window);
  ~IdleSpellCheckController() override;

  void RespondToChangedContents();
  void RespondToChangedSelection() {}

  void Trace(Visitor* visitor) const override;

 private:
  void HotModeInvocation();

  Member<LocalDOMWindow> window_;
  bool idle_callback_posted_ = false;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_SPELL_CHECK_REQUESTER_H_
