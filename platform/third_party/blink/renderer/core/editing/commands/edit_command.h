#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_COMMANDS_EDIT_COMMAND_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_COMMANDS_EDIT_COMMAND_H_

#include "third_party/blink/renderer/core/events/input_event.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

namespace blink {

class Element;

// One edit command of `type` in the editable field `root` of a frame's
// document: replaces the field-text offsets [start, end) with `text`
// (within one text node, or a new one in a field without text), moves or
// drops the markers of that node, puts the caret after the new text and
// then tells the frame's editor, as the engine's applied-editing step
// does. False, changing nothing, when the range crosses text nodes or the
// field is in no frame.
bool ApplyTextEdit(Element& root,
                   int start,
                   int end,
                   const String& text,
                   InputEvent::InputType type);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_COMMANDS_EDIT_COMMAND_H_
