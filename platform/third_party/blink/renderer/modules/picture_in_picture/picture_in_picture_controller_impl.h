#ifndef THIRD_PARTY_BLINK_RENDERER_MODULES_PICTURE_IN_PICTURE_PICTURE_IN_PICTURE_CONTROLLER_IMPL_H_
#define THIRD_PARTY_BLINK_RENDERER_MODULES_PICTURE_IN_PICTURE_PICTURE_IN_PICTURE_CONTROLLER_IMPL_H_

#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/supplementable.h"

namespace blink {

class Document;
class Element;
class HTMLVideoElement;

// A document's Picture-in-Picture state: the element shown in the window,
// whether the system and the permissions policy let the document use it,
// and whether the browser lets it enter without an activation. The
// browser's side (opening the window) is not here; its answers are set.
class PictureInPictureControllerImpl final
    : public GarbageCollected<PictureInPictureControllerImpl>,
      public Supplement<Document> {
 public:
  static const char kSupplementName[];

  // Why an element may not enter Picture-in-Picture, in the order the
  // checks run.
  enum class Status {
    kEnabled,
    kFrameDetached,
    kMetadataNotLoaded,
    kVideoTrackNotAvailable,
    kDisabledBySystem,
    kDisabledByPermissionsPolicy,
    kDisabledByAttribute,
    kAutoPipAndroid,
    kDocumentPip,
  };

  // The document's controller, made on first use.
  static PictureInPictureControllerImpl& From(Document& document);

  explicit PictureInPictureControllerImpl(Document& document);
  ~PictureInPictureControllerImpl() override;

  // The first of the checks above that fails for `element`.
  Status IsElementAllowed(const HTMLVideoElement& element) const;

  // The element in Picture-in-Picture; null when there is none.
  Element* PictureInPictureElement() const {
    return picture_in_picture_element_.Get();
  }
  void SetPictureInPictureElement(Element* element) {
    picture_in_picture_element_ = element;
  }

  // The system offers Picture-in-Picture (true unless told otherwise).
  bool PictureInPictureEnabled() const { return enabled_by_system_; }
  void SetPictureInPictureEnabled(bool enabled) {
    enabled_by_system_ = enabled;
  }

  // The document's permissions policy allows "picture-in-picture" (true
  // unless told otherwise).
  bool IsAllowedByPermissionsPolicy() const {
    return allowed_by_permissions_policy_;
  }
  void SetAllowedByPermissionsPolicy(bool allowed) {
    allowed_by_permissions_policy_ = allowed;
  }

  // The document is shown in a document Picture-in-Picture window.
  bool IsInDocumentPictureInPicture() const {
    return in_document_picture_in_picture_;
  }
  void SetInDocumentPictureInPicture(bool in) {
    in_document_picture_in_picture_ = in;
  }

  // The browser lets the document enter Picture-in-Picture without a
  // user activation (it hid the tab while a video played).
  bool IsEnterAutoPictureInPictureAllowed() const {
    return enter_auto_allowed_;
  }
  void SetEnterAutoPictureInPictureAllowed(bool allowed) {
    enter_auto_allowed_ = allowed;
  }

  void Trace(Visitor* visitor) const override;

 private:
  Member<Element> picture_in_picture_element_;
  bool enabled_by_system_ = true;
  bool allowed_by_permissions_policy_ = true;
  bool in_document_picture_in_picture_ = false;
  bool enter_auto_allowed_ = false;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_MODULES_PICTURE_IN_PICTURE_PICTURE_IN_PICTURE_CONTROLLER_IMPL_H_
