/*
 * Passes a frame's selection and content changes on to the spell checker of its window. Each call
 * looks the window up anew and does nothing when there is none or its context is destroyed.
 */
#include "third_party/blink/renderer/core/editing/editor.h"

#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

Editor::Editor(LocalFrame& frame) : frame_(&frame) {}
Editor::~Editor() = default;

void Editor::RespondToChangedSelection() {
  if (LocalDOMWindow* window = frame_->DomWindow();
      window && !window->IsContextDestroyed()) {
    window->GetSpellChecker().RespondToChangedSelection();
  }
}

// The position is ignored; the spell checker is told just that something changed.
void Editor::RespondToChangedContents(const Position&) {
  if (LocalDOMWindow* window = frame_->DomWindow();
      window && !window->IsContextDestroyed()) {
    window->GetSpellChecker().RespondToChangedContents();
  }
}

void Editor::AppliedEditing(InputEvent::InputType type,
                            const SelectionInDOMTree& ending_selection) {
  // The selection must be set first, because the anchor handed to the spell checker below is read
  // back from it.
  frame_->Selection().SetSelectionAndEndTyping(ending_selection);
  RespondToChangedContents(ending_selection.anchor);
  if (LocalDOMWindow* window = frame_->DomWindow();
      window && !window->IsContextDestroyed()) {
    // The edit kind follows the contents notice, and the input type travels as a plain int.
    window->GetSpellChecker().NoteGrammarEditKind(static_cast<int>(type),
                                                  frame_->Selection().Anchor());
  }
}

void Editor::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
}

}  // namespace blink
