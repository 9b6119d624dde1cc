/*
 * Assembles DOM content and frames for tests and drives edits through the same editing functions
 * for every input kind. Calls that take an optional frame resolve null to the main frame, then
 * work on that frame's document, view or selection. Editing at the caret starts from the main
 * frame's selection, finds the editable root around it and converts the caret to a text offset,
 * which becomes a range replacement. A caret must therefore have been set in an editable place of
 * the main frame before typing, pasting, dropping, Enter or Backspace can succeed.
 */
#include "third_party/blink/renderer/core/testing/page_builder.h"

#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/commands/edit_command.h"
#include "third_party/blink/renderer/core/editing/editing_utilities.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/frame/remote_frame.h"
#include "third_party/blink/renderer/core/html/forms/text_control_element.h"

namespace blink {

// The frame's constructor takes the page, so page_ has to be declared before main_frame_ in the
// class. The null parent marks this frame as the top of the tree.
PageBuilder::PageBuilder()
    : page_(MakeGarbageCollected<Page>()),
      main_frame_(MakeGarbageCollected<LocalFrame>(*page_, nullptr)) {}

PageBuilder::~PageBuilder() = default;

Document& PageBuilder::GetDocument() const {
  return *main_frame_->GetDocument();
}

LocalFrame& PageBuilder::FrameOrMain(LocalFrame* frame) const {
  return frame ? *frame : *main_frame_;
}

HTMLTextAreaElement* PageBuilder::AddTextArea(const String& value,
                                              const gfx::Rect& box,
                                              LocalFrame* frame) {
  Document& document = *FrameOrMain(frame).GetDocument();
  // The downcast is unchecked, so the tag name and the class in the cast must be kept in step.
  auto* element =
      static_cast<HTMLTextAreaElement*>(document.CreateElement("textarea"));
  element->SetValue(value);
  element->SetBoxRect(box);
  document.body()->AppendChild(element);
  return element;
}

HTMLInputElement* PageBuilder::AddTextInput(const String& value,
                                            const gfx::Rect& box,
                                            LocalFrame* frame) {
  Document& document = *FrameOrMain(frame).GetDocument();
  auto* element =
      static_cast<HTMLInputElement*>(document.CreateElement("input"));
  element->SetValue(value);
  element->SetBoxRect(box);
  document.body()->AppendChild(element);
  return element;
}

// Splits the text at image and line feed characters. For "ab", U+FFFC, "cd", line feed, "e" the
// children are a text node "ab", an img, a text node "cd", a br and a text node "e".
void PageBuilder::FillInline(Element& parent, const String& text) {
  Document& document = parent.GetDocument();
  std::u16string_view chars = text.View();
  size_t run_start = 0;
  // Runs one step past the last character so that the final run is flushed too; `end` keeps that
  // extra step from reading chars[i].
  for (size_t i = 0; i <= chars.size(); ++i) {
    bool end = i == chars.size();
    if (!end && chars[i] != WTF::kObjectReplacementCharacter &&
        chars[i] != u'\n') {
      continue;
    }
    // Skips empty runs, so two separators in a row, or one at the very start, leave no empty text
    // node.
    if (i > run_start) {
      parent.AppendChild(document.CreateTextNode(
          String(chars.substr(run_start, i - run_start))));
    }
    if (!end) {
      parent.AppendChild(document.CreateElement(
          chars[i] == u'\n' ? String("br") : String("img")));
    }
    // The next run starts after the separator, which has already become an element.
    run_start = i + 1;
  }
}

Element* PageBuilder::AddContentEditable(const String& text,
                                         const gfx::Rect& box,
                                         LocalFrame* frame) {
  Element* element = AddParagraph(text, box, frame);
  // The attribute is the sole difference from a paragraph, which is built and attached first.
  element->setAttribute("contenteditable", "true");
  return element;
}

Element* PageBuilder::AddParagraph(const String& text,
                                   const gfx::Rect& box,
                                   LocalFrame* frame) {
  Document& document = *FrameOrMain(frame).GetDocument();
  Element* element = document.CreateElement("div");
  FillInline(*element, text);
  element->SetBoxRect(box);
  document.body()->AppendChild(element);
  return element;
}

LocalFrame* PageBuilder::AddLocalChildFrame(LocalFrame* parent) {
  // The child shares the builder's page, and with it the page's settings.
  return MakeGarbageCollected<LocalFrame>(*page_, &FrameOrMain(parent));
}

RemoteFrame* PageBuilder::AddRemoteChildFrame(LocalFrame* parent) {
  return MakeGarbageCollected<RemoteFrame>(*page_, &FrameOrMain(parent));
}

namespace {

// Where the text of `field` is edited: a text control's inner editor,
// else the element itself.
Element& EditScope(Element& field) {
  if (TextControlElement* control = ToTextControlOrNull(&field))
    return *control->InnerEditorElement();
  return field;
}

}  // namespace

void PageBuilder::SetCaret(Element* field, int offset) {
  // Offsets count within the inner editor for a text control, not within the control element.
  Element& scope = EditScope(*field);
  // The frame comes from the field's own document, so a field in a child frame gets its caret in
  // that frame's selection. A document without a frame has no selection, and the call does
  // nothing.
  LocalFrame* frame = scope.GetDocument().GetFrame();
  if (!frame)
    return;
  frame->Selection().SetSelection(
      SelectionInDOMTree::Caret(PositionAtTextOffset(scope, offset)));
}

void PageBuilder::Blur(LocalFrame* frame) {
  FrameOrMain(frame).Selection().Clear();
}

// Replaces the `delete_before` characters in front of the caret with `text`. With the caret at 5,
// typing replaces the empty range [5, 5), while a backspace replaces [4, 5) with nothing. Only the
// start of the selection is read.
bool PageBuilder::EditAtCaret(const String& text, int delete_before, int type) {
  Position caret = main_frame_->Selection().Start();
  Element* root = RootEditableElementOf(caret);
  // A cleared selection or a caret in fixed text has no editable root, and nothing is changed.
  if (!root)
    return false;
  int offset = TextOffsetOf(*root, caret);
  // Keeps the start of the range from going negative: a backspace at offset 0 reports false.
  if (offset < delete_before)
    return false;
  return ApplyTextEdit(*root, offset - delete_before, offset, text,
                       static_cast<InputEvent::InputType>(type));
}

bool PageBuilder::Type(const String& text) {
  return EditAtCaret(text, 0,
                     static_cast<int>(InputEvent::InputType::kInsertText));
}

bool PageBuilder::Paste(const String& text) {
  return EditAtCaret(text, 0,
                     static_cast<int>(InputEvent::InputType::kInsertFromPaste));
}

bool PageBuilder::Drop(const String& text) {
  return EditAtCaret(text, 0,
                     static_cast<int>(InputEvent::InputType::kInsertFromDrop));
}

bool PageBuilder::PressEnter() {
  // Enter travels as a line feed in the text; the input type is what tells it from a typed one.
  return EditAtCaret(String(u"\n"), 0,
                     static_cast<int>(InputEvent::InputType::kInsertParagraph));
}

bool PageBuilder::Backspace() {
  return EditAtCaret(
      String(u""), 1,
      static_cast<int>(InputEvent::InputType::kDeleteContentBackward));
}

bool PageBuilder::ReplaceText(Element* field,
                              int start,
                              int end,
                              const String& text) {
  // Works from the given offsets alone, so it needs no caret and also reaches fields outside the
  // main frame.
  return ApplyTextEdit(EditScope(*field), start, end, text,
                       InputEvent::InputType::kInsertReplacementText);
}

void PageBuilder::RemoveElement(Element* element) {
  // An element that is already out of the tree has no parent and is left as it is.
  if (Node* parent = element->parentNode())
    parent->RemoveChild(element);
}

void PageBuilder::SetVisibility(PageVisibilityState state) {
  page_->SetVisibilityState(state);
}

void PageBuilder::SetDevicePixelRatio(float ratio, LocalFrame* frame) {
  FrameOrMain(frame).SetDevicePixelRatio(ratio);
}

void PageBuilder::SetViewportSize(const gfx::Size& size, LocalFrame* frame) {
  FrameOrMain(frame).View()->SetViewportSize(size);
}

void PageBuilder::SetScrollOffset(const gfx::Vector2d& offset,
                                  LocalFrame* frame) {
  FrameOrMain(frame).View()->SetScrollOffset(offset);
}

}  // namespace blink
