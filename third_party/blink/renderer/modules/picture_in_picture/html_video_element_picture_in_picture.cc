/*
 * Decides whether a video element may enter Picture-in-Picture and turns each refusal into an
 * exception for script. The request passes two stages. First the controller of the element's
 * document reports a status, and anything but enabled ends the request with its own error. Then
 * one of four grounds must hold: an element already in Picture-in-Picture, the controller's leave
 * to enter automatically, a user activation, or a document on the product's domain. The order
 * matters because testing for an activation also spends it.
 */
#include "third_party/blink/renderer/modules/picture_in_picture/html_video_element_picture_in_picture.h"

#include "base/check.h"
#include "didive/common/kestrel_constants.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/html/media/html_video_element.h"
#include "third_party/blink/renderer/modules/picture_in_picture/picture_in_picture_controller_impl.h"
#include "third_party/blink/renderer/platform/bindings/exception_state.h"
#include "url/gurl.h"

namespace blink {

namespace {

// Script sees these messages, and the unit tests compare them word for word, so a change of
// wording here has to be made there too.
constexpr char kDetachedError[] =
    "The element is no longer associated with a document.";
constexpr char kMetadataNotLoadedError[] =
    "Metadata for the video element are not loaded yet.";
constexpr char kVideoTrackNotAvailableError[] =
    "The video element has no video track.";
constexpr char kNotAvailable[] = "Picture-in-Picture is not available.";
constexpr char kPermissionsPolicyBlocked[] =
    "Access to the feature \"picture-in-picture\" is disallowed by "
    "permissions policy.";
constexpr char kDisablePictureInPicturePresent[] =
    "\"disablePictureInPicture\" attribute is present.";
constexpr char kAutoPipAndroid[] = "The video is currently in auto-pip mode.";
constexpr char kDocumentPip[] = "The video is currently in document pip mode.";
constexpr char kUserGestureRequired[] =
    "Must be handling a user gesture if there isn't already an element in "
    "Picture-in-Picture.";

// Pages of the product's own web domain may open Picture-in-Picture without
// a user activation. The host is compared whole: a subdomain is another
// site, while any scheme and port of the domain is the same host.
bool IsProductWebDomainDocument(const Document& document) {
  // This is the URL of the element's own document, so a frame is judged by its own address and not
  // by that of the page embedding it.
  const GURL& url = document.Url();
  return url.is_valid() && url.host_piece() == kestrel::kProductWebDomain;
}

}  // namespace

// static
bool HTMLVideoElementPictureInPicture::CheckPictureInPictureRequest(
    HTMLVideoElement& element,
    ExceptionState& exception_state) {
  Document& document = element.GetDocument();
  PictureInPictureControllerImpl& controller =
      PictureInPictureControllerImpl::From(document);

  using Status = PictureInPictureControllerImpl::Status;
  // Each refusing case sets an exception before returning false, which keeps the two in step for
  // the caller. There is no default, so a new status needs its own case: unhandled, it would go on
  // to the checks below just as kEnabled does.
  switch (controller.IsElementAllowed(element)) {
    case Status::kFrameDetached:
      exception_state.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                        kDetachedError);
      return false;
    case Status::kMetadataNotLoaded:
      exception_state.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                        kMetadataNotLoadedError);
      return false;
    case Status::kVideoTrackNotAvailable:
      exception_state.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                        kVideoTrackNotAvailableError);
      return false;
    case Status::kDisabledBySystem:
      exception_state.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                                        kNotAvailable);
      return false;
    case Status::kDisabledByPermissionsPolicy:
      exception_state.ThrowSecurityError(kPermissionsPolicyBlocked);
      return false;
    case Status::kDisabledByAttribute:
      exception_state.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                        kDisablePictureInPicturePresent);
      return false;
    case Status::kAutoPipAndroid:
      exception_state.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                        kAutoPipAndroid);
      return false;
    case Status::kDocumentPip:
      exception_state.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                        kDocumentPip);
      return false;
    case Status::kEnabled:
      break;
  }

  // The frame is there, or the check above would have said it was
  // detached.
  LocalFrame* frame = element.GetFrame();
  DCHECK(frame);
  // Consuming comes last so that short-circuiting keeps the activation when another ground
  // suffices. With an element already in Picture-in-Picture and a fresh click, the request is
  // granted and the click can still be used.
  if (controller.PictureInPictureElement() ||
      controller.IsEnterAutoPictureInPictureAllowed() ||
      LocalFrame::ConsumeTransientUserActivation(frame)) {
    return true;
  }
  // Reached only when there was no activation to consume. A product page that has one spends it
  // above like any other page, and the status refusals bind it too.
  if (IsProductWebDomainDocument(document))
    return true;
  exception_state.ThrowDOMException(DOMExceptionCode::kNotAllowedError,
                                    kUserGestureRequired);
  return false;
}

}  // namespace blink
