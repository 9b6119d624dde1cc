#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_HTML_MEDIA_HTML_VIDEO_ELEMENT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_HTML_MEDIA_HTML_VIDEO_ELEMENT_H_

#include "third_party/blink/renderer/core/dom/element.h"

namespace blink {

class LocalFrame;

// The attribute that keeps a video out of Picture-in-Picture (the markup's
// "disablePictureInPicture"; attribute names are kept in lower case).
inline constexpr char kDisablePictureInPictureAttr[] =
    "disablepictureinpicture";

// A <video> element: how far its media has loaded and what it carries.
// Nothing plays; the page sets what the media would report.
class HTMLVideoElement final : public Element {
 public:
  // The media's ready states, by the engine's numbers.
  enum ReadyState {
    kHaveNothing = 0,
    kHaveMetadata = 1,
    kHaveCurrentData = 2,
    kHaveFutureData = 3,
    kHaveEnoughData = 4,
  };

  explicit HTMLVideoElement(Document& document);
  ~HTMLVideoElement() override;

  ReadyState getReadyState() const { return ready_state_; }
  void SetReadyState(ReadyState state) { ready_state_ = state; }

  // Whether the loaded media has a video track.
  bool HasVideo() const { return has_video_; }
  void SetHasVideo(bool has_video) { has_video_ = has_video; }

  // Whether the browser shows the video in Picture-in-Picture on its own
  // (auto-pip).
  bool IsInAutoPIP() const { return in_auto_pip_; }
  void SetInAutoPIP(bool in_auto_pip) { in_auto_pip_ = in_auto_pip; }

  // The frame of the element's document; null once it has none.
  LocalFrame* GetFrame() const;

 private:
  ReadyState ready_state_ = kHaveNothing;
  bool has_video_ = false;
  bool in_auto_pip_ = false;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_HTML_MEDIA_HTML_VIDEO_ELEMENT_H_
