/*
 * Implements an element's attribute list, its own say on editability, its visible bounds across
 * nested frames, and the hiding of the grammar badge when the element leaves the tree. The badge
 * belongs to the spell checker of the local root's window, so removal looks there and not in the
 * element's own frame.
 */
#include "third_party/blink/renderer/core/dom/element.h"

#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"
#include "third_party/blink/renderer/core/style/computed_style.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

Element::Element(const String& tag_name, Document& document)
    : Node(&document, NodeType::kElement), tag_name_(tag_name) {}

Element::~Element() = default;

void Element::setAttribute(const String& name, const String& value) {
  // A present attribute always has a value, if only an empty one.
  String stored = value.IsNull() ? String(u"") : value;
  // A linear search keeps names unique: setting an existing name replaces its value in place, and
  // a new name goes to the end.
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
  // Null and empty differ here: an absent attribute inherits, while a bare `contenteditable` turns
  // editing on.
  if (value.IsNull())
    return std::nullopt;
  if (value.empty() || value == "true" || value == "plaintext-only")
    return true;
  if (value == "false")
    return false;
  return std::nullopt;
}

gfx::Rect Element::VisibleBoundsInLocalRoot() const {
  LocalFrame* frame = GetDocument().GetFrame();
  if (!has_box_ || !frame || !frame->GetPage())
    return gfx::Rect();
  gfx::Rect bounds = box_;
  // Each round clips to one frame's viewport, then shifts into the parent's document coordinates.
  // A viewport-relative box at (250, 10) sized 100x20 in a 300x200 viewport is clipped to 50x20;
  // with the frame at (40, 60) it moves to (290, 70).
  for (;;) {
    LocalFrameView* view = frame->View();
    if (!view)
      return gfx::Rect();
    bounds = view->DocumentToViewport(bounds);
    bounds.Intersect(gfx::Rect(0, 0, view->ViewportSize().width(),
                               view->ViewportSize().height()));
    // A missing or non-local parent ends the walk, which makes this frame the local root.
    LocalFrame* parent = ToLocalFrameOrNull(frame->Parent());
    if (!parent || bounds.IsEmpty())
      return bounds;
    bounds.Offset(view->FrameLocation());
    frame = parent;
  }
}

void Element::focus() {
  GetDocument().SetFocusedElement(this);
}

void Element::RemovedFrom(Node& parent) {
  Node::RemovedFrom(parent);
  LocalFrame* frame = GetDocument().GetFrame();
  if (!frame)
    return;
  LocalDOMWindow* root_window = frame->LocalFrameRoot().DomWindow();
  if (!root_window)
    return;
  KestrelGrammarIndicatorOverlay* badge =
      root_window->GetSpellChecker().indicator();
  // A badge on another element is left alone, and one with state 0 and no overlay has nothing to
  // hide.
  if (badge && badge->element() == this &&
      (badge->state() != 0 || badge->frame_overlay())) {
    badge->HideIndicator();
  }
}

void Element::Trace(Visitor* visitor) const {
  // The garbage collector learns of the style through this call; without it the style could be
  // freed while still in use.
  visitor->Trace(computed_style_);
  Node::Trace(visitor);
}

}  // namespace blink
