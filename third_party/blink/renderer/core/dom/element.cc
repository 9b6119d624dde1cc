#include "third_party/blink/renderer/core/dom/element.h"

#include "third_party/blink/renderer/core/dom/document.h"

namespace blink {

Element::Element(const String& tag_name, Document& document)
    : Node(&document, NodeType::kElement), tag_name_(tag_name) {}

Element::~Element() = default;

void Element::setAttribute(const String& name, const String& value) {
  // A present attribute always has a value, if only an empty one.
  String stored = value.IsNull() ? String(u"") : value;
  for (auto& [key, existing] : attributes_) {
    if (key == name) {
      existing = stored;
      return;
    }
  }
  attributes_.emplace_back(name, stored);
}

String Element::getAttribute(const String& name) const {
  for (const auto& [key, value] : attributes_) {
    if (key == name)
      return value;
  }
  return String();
}

bool Element::IsReplaced() const {
  return HasTagName("img") || HasTagName("video") || HasTagName("canvas") ||
         HasTagName("iframe") || HasTagName("embed") || HasTagName("object");
}

std::optional<bool> Element::ContentEditableState() const {
  String value = getAttribute("contenteditable");
  if (value.IsNull())
    return std::nullopt;
  if (value.empty() || value == "true" || value == "plaintext-only")
    return true;
  if (value == "false")
    return false;
  return std::nullopt;
}

void Element::focus() {
  GetDocument().SetFocusedElement(this);
}

}  // namespace blink
