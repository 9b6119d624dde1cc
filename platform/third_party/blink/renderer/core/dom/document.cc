/*
 * Builds a document's starting tree, creates its nodes and finds its frame and view through the
 * window. The constructor leaves a html element with an empty body in place, so body() is set from
 * the start. Nodes made later have no parent until they are inserted.
 */
#include "third_party/blink/renderer/core/dom/document.h"

#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/html/forms/text_control_element.h"
#include "third_party/blink/renderer/core/html/media/html_video_element.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

Document::Document()
    : Node(this, NodeType::kDocument),
      markers_(MakeGarbageCollected<DocumentMarkerController>()) {
  Element* html = CreateElement("html");
  AppendChild(html);
  body_ = CreateElement("body");
  html->AppendChild(body_.Get());
}

Document::~Document() = default;

Element* Document::CreateElement(const String& tag_name) {
  // The match is exact: "video" makes a video element, but "VIDEO" falls through to a plain
  // Element.
  if (tag_name == "textarea")
    return MakeGarbageCollected<HTMLTextAreaElement>(*this);
  if (tag_name == "input")
    return MakeGarbageCollected<HTMLInputElement>(*this);
  if (tag_name == "video")
    return MakeGarbageCollected<HTMLVideoElement>(*this);
  return MakeGarbageCollected<Element>(tag_name, *this);
}

Text* Document::CreateTextNode(const String& data) {
  return MakeGarbageCollected<Text>(*this, data);
}

LocalFrame* Document::GetFrame() const {
  // The window is null until SetDomWindow, so this and View() return null on a new document.
  return window_ ? window_->GetFrame() : nullptr;
}

LocalFrameView* Document::View() const {
  LocalFrame* frame = GetFrame();
  return frame ? frame->View() : nullptr;
}

// Each Member has to be visited, or the collector could free an object still in use. Both bases
// are traced too: Supplementable holds the attached supplements and Node the tree links.
void Document::Trace(Visitor* visitor) const {
  visitor->Trace(window_);
  visitor->Trace(body_);
  visitor->Trace(focused_element_);
  Supplementable<Document>::Trace(visitor);
  visitor->Trace(markers_);
  Node::Trace(visitor);
}

}  // namespace blink
