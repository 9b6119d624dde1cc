/*
 * Keeps a text control's value as text inside one inner editor element, so reading the value walks
 * that element's children and writing it replaces them. The constructor creates the editor and
 * attaches it, and both directions then go through it. The EnclosingTextControl overloads work the
 * other way, climbing from a node or position to the control around it.
 */
#include "third_party/blink/renderer/core/html/forms/text_control_element.h"

#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/position.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

TextControlInnerEditorElement::TextControlInnerEditorElement(Document& document)
    : Element("div", document) {}

TextControlElement::TextControlElement(const String& tag_name,
                                       Document& document)
    : Element(tag_name, document),
      inner_editor_(
          MakeGarbageCollected<TextControlInnerEditorElement>(document)) {
  AppendChild(inner_editor_.Get());
}

TextControlElement::~TextControlElement() = default;

String TextControlElement::Value() const {
  // Joins the text children in order, so a value split over several text nodes still reads whole;
  // other children are skipped.
  std::u16string value;
  for (Node* node = inner_editor_->firstChild(); node;
       node = node->nextSibling()) {
    if (Text* text = ToTextOrNull(node))
      value += text->data().View();
  }
  return String(value);
}

void TextControlElement::SetValue(const String& value) {
  // Clearing first makes this a replacement, and an empty value then leaves no text node behind.
  inner_editor_->RemoveChildren();
  if (!value.empty())
    inner_editor_->AppendChild(GetDocument().CreateTextNode(value));
}

void TextControlElement::Trace(Visitor* visitor) const {
  visitor->Trace(inner_editor_);
  Element::Trace(visitor);
}

HTMLTextAreaElement::HTMLTextAreaElement(Document& document)
    : TextControlElement("textarea", document) {}

HTMLInputElement::HTMLInputElement(Document& document)
    : TextControlElement("input", document) {
  setAttribute("type", "text");
}

TextControlElement* EnclosingTextControl(const Node* node) {
  for (Node* ancestor = const_cast<Node*>(node); ancestor;
       ancestor = ancestor->parentNode()) {
    if (TextControlElement* control = ToTextControlOrNull(ancestor))
      return control;
  }
  return nullptr;
}

TextControlElement* EnclosingTextControl(const Position& position) {
  return EnclosingTextControl(position.AnchorNode());
}

}  // namespace blink
