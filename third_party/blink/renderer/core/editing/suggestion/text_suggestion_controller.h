#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SUGGESTION_TEXT_SUGGESTION_CONTROLLER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SUGGESTION_TEXT_SUGGESTION_CONTROLLER_H_

#include <cstddef>
#include <cstdint>

#include "third_party/blink/public/mojom/input/text_suggestion_mojom_blink.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/mojo/heap_mojo_remote.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

namespace blink {

class EphemeralRange;
class LocalDOMWindow;
class LocalFrame;
class Position;

// A frame's side of the browser's spelling and grammar suggestion menus:
// a tap on marked text asks the browser to start its menu timer, the
// browser's timeout opens the menu for the marker at the selection, and
// applying, ignoring or dismissing closes it and moves the grammar
// walk-through on.
class TextSuggestionController final
    : public GarbageCollected<TextSuggestionController> {
 public:
  explicit TextSuggestionController(LocalDOMWindow& window);

  bool IsMenuOpen() const { return is_suggestion_menu_open_; }
  // Whether the window's execution context still exists.
  bool IsAvailable() const;

  // Asks the browser to start its menu timer when a spelling, grammar or
  // suggestion marker (one with suggestions) lies around `position` and no
  // menu is open; true when it asked.
  bool SuggestionTapAtPosition(const Position& position);
  // The browser's menu timer ran out: sends the menu of the suggestion
  // markers (those with suggestions) around the selection, at most
  // `max_number_of_suggestions` entries, or else the menu of the first
  // spelling or grammar marker there.
  void OpenMarkerSuggestionMenu(int32_t max_number_of_suggestions);
  // The user picked `suggestion` in the menu.
  void ApplySpellCheckSuggestionWithGrammarResume(const String& suggestion);
  // The user picked suggestion `suggestion_index` of the suggestion marker
  // tagged `marker_tag` in a text suggestion menu.
  void ApplyTextSuggestion(int32_t marker_tag, int32_t suggestion_index);
  // The menu closed (also the browser's report of a dismissed menu).
  void CloseSuggestionMenuAndResumeGrammar();
  // The browser's ignore request for the issue under the open menu.
  void IgnoreGrammarSuggestionAtSelection();
  // Asks the browser for its grammar review menu at (`x`, `y`) in the
  // frame's viewport, with the field's `text` and its `corrected_text`
  // (null for either is sent as empty).
  void RequestGrammarReviewMenu(float x,
                                float y,
                                const String& text,
                                const String& corrected_text);

  void Trace(Visitor* visitor) const override;

 private:
  LocalFrame* GetFrame() const;
  mojom::TextSuggestionHost* Host();
  // The selection's range when it is one, else the range around the caret.
  EphemeralRange SuggestionRange() const;
  void ReplaceActiveSuggestionRange(const String& suggestion);
  // Selects `range` (in one text node) and replaces it with `text` as the
  // user's replacement edit.
  void ReplaceRange(const EphemeralRange& range, const String& text);
  // Marks `marked` as the text under the menu about to be sent and the
  // menu as open; `x` and `y` become the caret's foot in the visual
  // viewport, where the menu opens.
  void MarkMenuOpen(LocalFrame& frame,
                    const EphemeralRange& marked,
                    float* x,
                    float* y);
  // Sends the menu of the suggestion markers in `range` of `frame`; false
  // when none of them has suggestions.
  bool ShowTextSuggestionMenu(LocalFrame& frame,
                              const EphemeralRange& range,
                              size_t max_entries);

  // The menu is open: set when the menu is sent, cleared when it closes.
  bool is_suggestion_menu_open_ = false;
  Member<LocalDOMWindow> window_;
  HeapMojoRemote<mojom::TextSuggestionHost> host_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SUGGESTION_TEXT_SUGGESTION_CONTROLLER_H_
