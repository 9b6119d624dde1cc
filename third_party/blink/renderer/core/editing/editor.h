#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_EDITOR_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_EDITOR_H_

#include "third_party/blink/renderer/core/events/input_event.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"

namespace blink {

class LocalFrame;
class Position;
struct SelectionInDOMTree;

// A frame's editor: the steps that follow a change of the selection and
// an applied edit command.
class Editor final : public GarbageCollected<Editor> {
 public:
  explicit Editor(LocalFrame& frame);
  ~Editor() override;

  // The frame's selection changed.
  void RespondToChangedSelection();
  // An edit command changed the contents around `position`.
  void RespondToChangedContents(const Position& position);
  // An edit command of `type` was applied: its ending selection is set,
  // the contents change is answered, and the grammar assistant learns
  // what kind of edit it was.
  void AppliedEditing(InputEvent::InputType type,
                      const SelectionInDOMTree& ending_selection);

  void Trace(Visitor* visitor) const override;

 private:
  Member<LocalFrame> frame_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_EDITOR_H_
