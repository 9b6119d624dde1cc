#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SUGGESTION_TEXT_SUGGESTION_CONTROLLER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SUGGESTION_TEXT_SUGGESTION_CONTROLLER_H_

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
  // The browser's menu timer ran out: sends the menu for the first
  // spelling or grammar marker around the selection.
  void OpenMarkerSuggestionMenu();
  // The user picked `suggestion` in the menu.
  void ApplySpellCheckSuggestionWithGrammarResume(const String& suggestion);
  // The menu closed (also the browser's report of a dismissed menu).
  void CloseSuggestionMenuAndResumeGrammar();
  // The browser's ignore request for the issue under the open menu.
  void IgnoreGrammarSuggestionAtSelection();

  void Trace(Visitor* visitor) const override;

 private:
  LocalFrame* GetFrame() const;
  mojom::TextSuggestionHost* Host();
  // The selection's range when it is one, else the range around the caret.
  EphemeralRange SuggestionRange() const;
  void ReplaceActiveSuggestionRange(const String& suggestion);

  // The menu is open: set when the menu is sent, cleared when it closes.
  bool is_suggestion_menu_open_ = false;
  Member<LocalDOMWindow> window_;
  HeapMojoRemote<mojom::TextSuggestionHost> host_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SUGGESTION_TEXT_SUGGESTION_CONTROLLER_H_
