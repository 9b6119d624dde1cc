#include "third_party/blink/renderer/modules/picture_in_picture/html_video_element_picture_in_picture.h"

#include <iterator>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "third_party/blink/public/common/frame/user_activation_state.h"
#include "third_party/blink/public/platform/task_type.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/html/media/html_video_element.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/modules/picture_in_picture/picture_in_picture_controller_impl.h"
#include "third_party/blink/renderer/platform/bindings/exception_state.h"
#include "url/gurl.h"

namespace blink {
namespace {

constexpr char kProductPage[] = "https://kestrel.example/watch";
constexpr char kOtherPage[] = "https://other.test/watch";
constexpr char kGestureRequired[] =
    "Must be handling a user gesture if there isn't already an element in "
    "Picture-in-Picture.";

struct Outcome {
  bool allowed = false;
  std::string name;
  std::string message;
};

Outcome Request(HTMLVideoElement& video) {
  ExceptionState exception_state;
  Outcome outcome;
  outcome.allowed =
      HTMLVideoElementPictureInPicture::CheckPictureInPictureRequest(
          video, exception_state);
  // A refusal always says why; a grant never throws.
  EXPECT_EQ(exception_state.HadException(), !outcome.allowed);
  outcome.name = exception_state.Name().Utf8();
  outcome.message = exception_state.Message().Utf8();
  return outcome;
}

PictureInPictureControllerImpl& ControllerOf(HTMLVideoElement& video) {
  return PictureInPictureControllerImpl::From(video.GetDocument());
}

// A video that may enter Picture-in-Picture as far as the engine's own
// checks go: its metadata is loaded and it has a video track.
HTMLVideoElement* AddPlayableVideo(LocalFrame& frame, const char* url) {
  Document& document = *frame.GetDocument();
  document.SetURL(GURL(url));
  auto* video = static_cast<HTMLVideoElement*>(document.CreateElement("video"));
  video->SetReadyState(HTMLVideoElement::kHaveEnoughData);
  video->SetHasVideo(true);
  document.body()->AppendChild(video);
  return video;
}

class PictureInPictureRequestTest : public testing::Test {
 protected:
  ~PictureInPictureRequestTest() override {
    ThreadHeap::Current().DestroyAllForTesting();
  }

  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
};

// One reason of the engine's to refuse, how to bring it about on a
// playable video, and what script is told.
struct EngineRefusal {
  const char* reason;
  void (*apply)(HTMLVideoElement& video);
  const char* name;
  const char* message;
};

// In the order the engine checks them.
const EngineRefusal kEngineRefusals[] = {
    {"detached", [](HTMLVideoElement& video) { video.GetFrame()->Detach(); },
     "InvalidStateError",
     "The element is no longer associated with a document."},
    {"no metadata",
     [](HTMLVideoElement& video) {
       video.SetReadyState(HTMLVideoElement::kHaveNothing);
     },
     "InvalidStateError", "Metadata for the video element are not loaded yet."},
    {"no video track",
     [](HTMLVideoElement& video) { video.SetHasVideo(false); },
     "InvalidStateError", "The video element has no video track."},
    {"not offered by the system",
     [](HTMLVideoElement& video) {
       ControllerOf(video).SetPictureInPictureEnabled(false);
     },
     "NotSupportedError", "Picture-in-Picture is not available."},
    {"permissions policy",
     [](HTMLVideoElement& video) {
       ControllerOf(video).SetAllowedByPermissionsPolicy(false);
     },
     "SecurityError",
     "Access to the feature \"picture-in-picture\" is disallowed by "
     "permissions policy."},
    {"attribute",
     [](HTMLVideoElement& video) {
       video.setAttribute(kDisablePictureInPictureAttr, "");
     },
     "InvalidStateError", "\"disablePictureInPicture\" attribute is present."},
    {"auto-pip", [](HTMLVideoElement& video) { video.SetInAutoPIP(true); },
     "InvalidStateError", "The video is currently in auto-pip mode."},
    {"document pip",
     [](HTMLVideoElement& video) {
       ControllerOf(video).SetInDocumentPictureInPicture(true);
     },
     "InvalidStateError", "The video is currently in document pip mode."},
};

// Each of the engine's refusals stands even where the product's exemption,
// a gesture and an element already in Picture-in-Picture would each allow
// the request, and leaves the gesture unused.
TEST_F(PictureInPictureRequestTest, EngineRefusalsKeepTheirErrors) {
  for (const EngineRefusal& refusal : kEngineRefusals) {
    SCOPED_TRACE(refusal.reason);
    PageBuilder page;
    LocalFrame& frame = page.MainFrame();
    HTMLVideoElement* video = AddPlayableVideo(frame, kProductPage);
    ControllerOf(*video).SetPictureInPictureElement(
        AddPlayableVideo(frame, kProductPage));
    LocalFrame::NotifyUserActivation(&frame);
    refusal.apply(*video);

    Outcome outcome = Request(*video);
    EXPECT_FALSE(outcome.allowed);
    EXPECT_EQ(outcome.name, refusal.name);
    EXPECT_EQ(outcome.message, refusal.message);
    EXPECT_TRUE(LocalFrame::HasTransientUserActivation(&frame));
  }
}

// With a reason and every later one present, the reason is what script is
// told: the engine's order.
TEST_F(PictureInPictureRequestTest, EngineRefusalsComeInOrder) {
  const size_t count = std::size(kEngineRefusals);
  for (size_t first = 0; first < count; ++first) {
    SCOPED_TRACE(kEngineRefusals[first].reason);
    PageBuilder page;
    HTMLVideoElement* video = AddPlayableVideo(page.MainFrame(), kProductPage);
    // The last first, so that the frame goes last.
    for (size_t i = count; i-- > first;)
      kEngineRefusals[i].apply(*video);
    Outcome outcome = Request(*video);
    EXPECT_FALSE(outcome.allowed);
    EXPECT_EQ(outcome.name, kEngineRefusals[first].name);
    EXPECT_EQ(outcome.message, kEngineRefusals[first].message);
  }
}

// Off the product's domain the engine's rule holds: an element already in
// Picture-in-Picture, the browser's leave, or a gesture, which the request
// uses up.
TEST_F(PictureInPictureRequestTest, EngineRuleOnOtherHosts) {
  struct Case {
    const char* name;
    void (*set_up)(LocalFrame& frame, HTMLVideoElement& video);
    bool allowed;
    // Whether the frame still has its activation afterwards.
    bool activation_left;
    // How long after the set-up the request comes.
    base::TimeDelta wait;
  } cases[] = {
      {"nothing", [](LocalFrame&, HTMLVideoElement&) {}, false, false},
      {"gesture",
       [](LocalFrame& frame, HTMLVideoElement&) {
         LocalFrame::NotifyUserActivation(&frame);
       },
       true, false},
      {"gesture too long ago",
       [](LocalFrame& frame, HTMLVideoElement&) {
         LocalFrame::NotifyUserActivation(&frame);
       },
       false, false, kActivationLifespan},
      {"element already in Picture-in-Picture",
       [](LocalFrame& frame, HTMLVideoElement& video) {
         ControllerOf(video).SetPictureInPictureElement(
             AddPlayableVideo(frame, kOtherPage));
       },
       true, false},
      {"element already in Picture-in-Picture, with a gesture",
       [](LocalFrame& frame, HTMLVideoElement& video) {
         ControllerOf(video).SetPictureInPictureElement(
             AddPlayableVideo(frame, kOtherPage));
         LocalFrame::NotifyUserActivation(&frame);
       },
       true, true},
      {"browser lets it in",
       [](LocalFrame&, HTMLVideoElement& video) {
         ControllerOf(video).SetEnterAutoPictureInPictureAllowed(true);
       },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder page;
    LocalFrame& frame = page.MainFrame();
    HTMLVideoElement* video = AddPlayableVideo(frame, kOtherPage);
    c.set_up(frame, *video);
    env_.AdvanceClock(c.wait);

    Outcome outcome = Request(*video);
    EXPECT_EQ(outcome.allowed, c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(outcome.name, "NotAllowedError");
      EXPECT_EQ(outcome.message, kGestureRequired);
    }
    EXPECT_EQ(LocalFrame::HasTransientUserActivation(&frame),
              c.activation_left);
  }
}

TEST_F(PictureInPictureRequestTest, GestureIsUsedOnce) {
  PageBuilder page;
  LocalFrame& frame = page.MainFrame();
  LocalFrame* child = page.AddLocalChildFrame();
  HTMLVideoElement* video = AddPlayableVideo(frame, kOtherPage);
  // A click in the child frame activates the page's frames above it, and
  // the request ends the activation in all of them.
  LocalFrame::NotifyUserActivation(child);
  EXPECT_TRUE(Request(*video).allowed);
  EXPECT_FALSE(LocalFrame::HasTransientUserActivation(child));
  EXPECT_EQ(Request(*video).name, "NotAllowedError");

  // A refused request from a frame without an activation leaves another
  // frame's activation alone.
  LocalFrame* sibling = page.AddLocalChildFrame();
  HTMLVideoElement* child_video = AddPlayableVideo(*child, kOtherPage);
  LocalFrame::NotifyUserActivation(sibling);
  EXPECT_EQ(Request(*child_video).name, "NotAllowedError");
  EXPECT_TRUE(LocalFrame::HasTransientUserActivation(sibling));
}

// A request from a timer, long after the page's last click: pages of the
// product's domain need no gesture, on any scheme or port; any other host,
// a subdomain included, gets the engine's error.
TEST_F(PictureInPictureRequestTest, ProductDomainNeedsNoGesture) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://kestrel.example/watch?v=1", true},
      {"https://kestrel.example:8443/", true},
      {"http://kestrel.example/", true},
      // Host names are compared in their canonical, lower-case form.
      {"https://KESTREL.Example/", true},
      {"https://www.kestrel.example/", false},
      {"https://kestrel.example.other.test/", false},
      {"https://notkestrel.example/", false},
      {"https://kestrel.example./", false},
      {"https://kestrel.example@other.test/", false},
      {"https://other.test/kestrel.example", false},
      {"https://other.test/?host=kestrel.example", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    PageBuilder page;
    LocalFrame& frame = page.MainFrame();
    HTMLVideoElement* video = AddPlayableVideo(frame, c.url);
    LocalFrame::NotifyUserActivation(&frame);

    Outcome outcome;
    frame.GetTaskRunner(TaskType::kInternalDefault)
        ->PostDelayedTask(
            FROM_HERE,
            base::BindOnce([](HTMLVideoElement* video,
                              Outcome* outcome) { *outcome = Request(*video); },
                           video, &outcome),
            base::Seconds(10));
    env_.FastForwardBy(base::Seconds(10));

    EXPECT_EQ(outcome.allowed, c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(outcome.name, "NotAllowedError");
      EXPECT_EQ(outcome.message, kGestureRequired);
    }
  }
}

// The controller lives as long as its document, through collections.
TEST_F(PictureInPictureRequestTest, ControllerSurvivesCollection) {
  PageBuilder page;
  HTMLVideoElement* video = AddPlayableVideo(page.MainFrame(), kOtherPage);
  ControllerOf(*video).SetPictureInPictureElement(
      AddPlayableVideo(page.MainFrame(), kOtherPage));
  ThreadHeap::Current().CollectGarbage();
  EXPECT_TRUE(ControllerOf(*video).PictureInPictureElement());
  EXPECT_TRUE(Request(*video).allowed);
}

// The requesting document's own URL decides, not the page's.
TEST_F(PictureInPictureRequestTest, RequestingDocumentDecides) {
  const struct {
    const char* main_url;
    const char* child_url;
    bool allowed;
  } cases[] = {
      {kProductPage, kOtherPage, false},
      {kOtherPage, kProductPage, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.child_url);
    PageBuilder page;
    AddPlayableVideo(page.MainFrame(), c.main_url);
    HTMLVideoElement* video =
        AddPlayableVideo(*page.AddLocalChildFrame(), c.child_url);
    EXPECT_EQ(Request(*video).allowed, c.allowed);
  }
}

}  // namespace
}  // namespace blink
