#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EVENTS_INPUT_EVENT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EVENTS_INPUT_EVENT_H_

namespace blink {

class InputEvent {
 public:
  // The kinds of edit, numbered in the order of the Input Events list;
  // the insertions come first, the deletions after them.
  enum class InputType : int {
    kNone = 0,
    kInsertText = 1,
    kInsertLineBreak = 2,
    kInsertParagraph = 3,
    kInsertOrderedList = 4,
    kInsertUnorderedList = 5,
    kInsertHorizontalRule = 6,
    kInsertFromPaste = 7,
    kInsertFromDrop = 8,
    kInsertFromYank = 9,
    kInsertTranspose = 10,
    kInsertReplacementText = 11,
    kInsertCompositionText = 12,
    kDeleteWordBackward = 13,
    kDeleteWordForward = 14,
    kDeleteSoftLineBackward = 15,
    kDeleteSoftLineForward = 16,
    kDeleteHardLineBackward = 17,
    kDeleteHardLineForward = 18,
    kDeleteContentBackward = 19,
    kDeleteContentForward = 20,
    kDeleteByCut = 21,
    kDeleteByDrag = 22,
  };
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EVENTS_INPUT_EVENT_H_
