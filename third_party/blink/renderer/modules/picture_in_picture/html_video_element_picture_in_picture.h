#ifndef THIRD_PARTY_BLINK_RENDERER_MODULES_PICTURE_IN_PICTURE_HTML_VIDEO_ELEMENT_PICTURE_IN_PICTURE_H_
#define THIRD_PARTY_BLINK_RENDERER_MODULES_PICTURE_IN_PICTURE_HTML_VIDEO_ELEMENT_PICTURE_IN_PICTURE_H_

namespace blink {

class ExceptionState;
class HTMLVideoElement;

// The video element's Picture-in-Picture calls from script.
class HTMLVideoElementPictureInPicture {
 public:
  HTMLVideoElementPictureInPicture() = delete;

  // Whether `element` may enter Picture-in-Picture now, for
  // requestPictureInPicture(). When it may not, throws the reason on
  // `exception_state` and returns false. May consume the frame's user
  // activation. Pages of the product's web domain need no activation.
  static bool CheckPictureInPictureRequest(HTMLVideoElement& element,
                                           ExceptionState& exception_state);
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_MODULES_PICTURE_IN_PICTURE_HTML_VIDEO_ELEMENT_PICTURE_IN_PICTURE_H_
