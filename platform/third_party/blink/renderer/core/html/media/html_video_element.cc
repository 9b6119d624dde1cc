/*
 * Builds the element under its tag name and looks its frame up through the document on each call.
 */
#include "third_party/blink/renderer/core/html/media/html_video_element.h"

#include "third_party/blink/renderer/core/dom/document.h"

namespace blink {

HTMLVideoElement::HTMLVideoElement(Document& document)
    : Element("video", document) {}

HTMLVideoElement::~HTMLVideoElement() = default;

LocalFrame* HTMLVideoElement::GetFrame() const {
  return GetDocument().GetFrame();
}

}  // namespace blink
