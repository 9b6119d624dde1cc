/*
 * Keeps one Picture-in-Picture controller for each document and decides whether a given video may
 * enter. The controller is attached to its document as a supplement, and the decision combines the
 * video's own state with flags stored in the controller.
 */
#include "third_party/blink/renderer/modules/picture_in_picture/picture_in_picture_controller_impl.h"

#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/html/media/html_video_element.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

const char PictureInPictureControllerImpl::kSupplementName[] =
    "PictureInPictureControllerImpl";

PictureInPictureControllerImpl& PictureInPictureControllerImpl::From(
    Document& document) {
  auto* controller =
      Supplement<Document>::From<PictureInPictureControllerImpl>(document);
  // Providing the new controller to the document lets the next call find it instead of making
  // another.
  if (!controller) {
    controller = MakeGarbageCollected<PictureInPictureControllerImpl>(document);
    Supplement<Document>::ProvideTo(document, controller);
  }
  return *controller;
}

PictureInPictureControllerImpl::PictureInPictureControllerImpl(
    Document& document)
    : Supplement<Document>(document) {}

PictureInPictureControllerImpl::~PictureInPictureControllerImpl() = default;

// Returns at the first failure, so the order decides the answer: a video without metadata reports
// kMetadataNotLoaded even when the system has the feature disabled.
PictureInPictureControllerImpl::Status
PictureInPictureControllerImpl::IsElementAllowed(
    const HTMLVideoElement& element) const {
  if (!element.GetFrame())
    return Status::kFrameDetached;
  if (element.getReadyState() == HTMLVideoElement::kHaveNothing)
    return Status::kMetadataNotLoaded;
  if (!element.HasVideo())
    return Status::kVideoTrackNotAvailable;
  if (!PictureInPictureEnabled())
    return Status::kDisabledBySystem;
  if (!IsAllowedByPermissionsPolicy())
    return Status::kDisabledByPermissionsPolicy;
  if (element.hasAttribute(kDisablePictureInPictureAttr))
    return Status::kDisabledByAttribute;
  if (element.IsInAutoPIP())
    return Status::kAutoPipAndroid;
  if (IsInDocumentPictureInPicture())
    return Status::kDocumentPip;
  return Status::kEnabled;
}

void PictureInPictureControllerImpl::Trace(Visitor* visitor) const {
  // Tracing keeps the current element alive; the base class must be traced as well.
  visitor->Trace(picture_in_picture_element_);
  Supplement<Document>::Trace(visitor);
}

}  // namespace blink
