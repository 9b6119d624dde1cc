#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_HTML_FORMS_TEXT_CONTROL_ELEMENT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_HTML_FORMS_TEXT_CONTROL_ELEMENT_H_

#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/platform/heap/member.h"

namespace blink {

class Position;

// The editable element inside a text control that holds its value as one
// text node (none while the value is empty).
class TextControlInnerEditorElement final : public Element {
 public:
  explicit TextControlInnerEditorElement(Document& document);
  std::optional<bool> ContentEditableState() const override { return true; }
};

// A form control the user types text into. Its inner editor is its only
// child, so the editing code reaches the value through ordinary positions.
class TextControlElement : public Element {
 public:
  ~TextControlElement() override;

  bool IsTextControl() const override { return true; }
  virtual bool IsTextArea() const = 0;

  String Value() const;
  void SetValue(const String& value);
  Element* InnerEditorElement() const { return inner_editor_.Get(); }

  void Trace(Visitor* visitor) const override;

 protected:
  TextControlElement(const String& tag_name, Document& document);

 private:
  Member<Element> inner_editor_;
};

class HTMLTextAreaElement final : public TextControlElement {
 public:
  explicit HTMLTextAreaElement(Document& document);
  bool IsTextArea() const override { return true; }
};

// A single-line text field (type "text").
class HTMLInputElement final : public TextControlElement {
 public:
  explicit HTMLInputElement(Document& document);
  bool IsTextArea() const override { return false; }
};

// The text control that `node` is in (the node itself included), or null.
TextControlElement* EnclosingTextControl(const Node* node);
TextControlElement* EnclosingTextControl(const Position& position);

inline TextControlElement* ToTextControlOrNull(Node* node) {
  Element* element = ToElementOrNull(node);
  return element && element->IsTextControl()
             ? static_cast<TextControlElement*>(element)
             : nullptr;
}

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_HTML_FORMS_TEXT_CONTROL_ELEMENT_H_
