// Feeds any bytes as a run of mouse events to a page with an editable
// field and a paragraph, both marked, under any marker-action setting:
// presses, releases, moves, leaves and context-menu requests at any
// point, scale and button, with the clock moving and the browser's menu
// timer running out in between. Nothing may crash, the selection and the
// hover positions always point into the document, the markers stay inside
// their text and the browser never sees a bad message.
//
// Input: a byte with the setting (low 3 bits, 5 to 7 unknown values) and
// the engine's left-click feature (bit 3), then events of 16 bytes: kind,
// button, click count, modifier flags, x, y and the frame scale (floats,
// native byte order).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/check.h"
#include "base/test/task_environment.h"
#include "platform/browser/suggestion/fake_text_suggestion_host.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/public/common/input/web_mouse_event.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/editing/selection_controller.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/input/event_handler.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"
#include "third_party/blink/renderer/platform/testing/runtime_enabled_features_test_helpers.h"

namespace {

using blink::WebInputEvent;
using Button = blink::WebPointerProperties::Button;

// Four single bytes followed by three 4-byte floats: 4 + 3 * 4 = 16.
constexpr size_t kEventSize = 16;

// Copies the bytes instead of casting the pointer, because the floats are not aligned: the first
// event starts at data + 1, so its x sits at data + 5. Any bit pattern passes through, NaN and the
// infinities included.
float ReadFloat(const uint8_t* data) {
  float value;
  std::memcpy(&value, data, sizeof(value));
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once and kept for all inputs in the process. Time is mocked, so the clock moves only as
  // the code below advances it, and it runs on from one input to the next.
  static base::test::TaskEnvironment* env = new base::test::TaskEnvironment(
      base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  // An empty input has no setting byte, and data[0] is read below.
  if (size < 1)
    return 0;
  {
    // The broker and the host are declared before the page so that they are destroyed after it:
    // the page's frame holds a pointer to the broker.
    blink::BrowserInterfaceBrokerProxy broker;
    kestrel_browser::FakeTextSuggestionHost host;
    host.ServeOn(broker);
    blink::PageBuilder page;
    page.MainFrame().SetBrowserInterfaceBroker(&broker);
    page.GetPage().GetSettings().SetKestrelGrammarMarkerAction(data[0] & 7);
    blink::ScopedLeftClickToHandleSuggestionForTest feature(data[0] & 8);
    blink::Element* field = page.AddContentEditable(
        u"Thsi is fine.\nA secnod line.", gfx::Rect(10, 20, 400, 48));
    blink::Element* paragraph =
        page.AddParagraph(u"Thsi is fine.", gfx::Rect(10, 100, 400, 16));
    blink::DocumentMarkerController& markers = page.GetDocument().Markers();
    // Offsets count from the start of the field's text. The first line has 13 characters, the
    // newline is at 13 and "A " at 14 and 15, so "secnod" below spans 16 to 22.
    markers.AddSpellingMarker(blink::RangeOfTextOffsets(*field, 0, 4),
                              WTF::String(u"This"));
    markers.AddSpellingMarker(blink::RangeOfTextOffsets(*field, 16, 22),
                              WTF::String(u"second"));
    // This marker lies outside the editable field, so events can also hit marked text that the
    // user cannot edit.
    markers.AddSpellingMarker(blink::RangeOfTextOffsets(*paragraph, 0, 4),
                              WTF::String(u"This"));
    blink::LocalFrame& frame = page.MainFrame();
    blink::EventHandler& handler = frame.GetEventHandler();

    // Stops at the first event that is not complete. With 40 bytes, events start at 1 and 17; the
    // next would need bytes 33 to 48, so the last 7 bytes are ignored.
    for (size_t at = 1; at + kEventSize <= size; at += kEventSize) {
      const uint8_t* event = data + at;
      const uint8_t flags = event[3];
      // Only the low four bits of the flags count; the upper four are ignored.
      int modifiers = 0;
      if (flags & 1)
        modifiers |= WebInputEvent::kLeftButtonDown;
      if (flags & 2)
        modifiers |= WebInputEvent::kIsCompatibilityEventForTouch;
      if (flags & 4)
        modifiers |= WebInputEvent::kRelativeMotionEvent;
      if (flags & 8)
        modifiers |= WebInputEvent::kShiftKey;
      // The remainder is an int, so subtracting one can go below zero: byte 0 gives -1 and byte 6
      // gives 5.
      const Button button = static_cast<Button>(event[1] % 7 - 1);
      // The type is filled in by the switch, and the click count is held to 0 to 3. The point is
      // passed on unfiltered, so it may be far outside the page or not a number.
      blink::WebMouseEvent mouse(
          WebInputEvent::Type::kUndefined,
          gfx::PointF(ReadFloat(event + 4), ReadFloat(event + 8)), button,
          event[2] % 4, modifiers);
      // Also unfiltered: the scale may be zero, negative or NaN.
      mouse.SetFrameScale(ReadFloat(event + 12));
      // Kinds 0 to 4 send the event built above; 5 to 7 send none and drive the clock or the
      // suggestion menu instead.
      switch (event[0] % 8) {
        case 0:
          mouse.SetType(WebInputEvent::Type::kMouseDown);
          handler.HandleMousePressEvent(mouse);
          break;
        case 1:
          mouse.SetType(WebInputEvent::Type::kMouseUp);
          handler.HandleMouseReleaseEvent(mouse);
          break;
        case 2:
          mouse.SetType(WebInputEvent::Type::kMouseMove);
          handler.HandleMouseMoveEvent(mouse);
          break;
        case 3:
          mouse.SetType(WebInputEvent::Type::kMouseLeave);
          handler.HandleMouseLeaveEvent(mouse);
          break;
        case 4:
          mouse.SetType(WebInputEvent::Type::kContextMenu);
          handler.SendContextMenuEvent(mouse);
          break;
        case 5:
          // The button byte doubles as the length of the wait, from 0 to 255 * 8 = 2040 ms, and
          // the timers that fall due on the way fire.
          env->FastForwardBy(base::Milliseconds(event[1] * 8));
          break;
        case 6:
          // Tasks already posted run first; then the menu is asked for directly, whether or not a
          // timer was started, so the request can also come at an unexpected moment.
          env->RunUntilIdle();
          frame.GetTextSuggestionController().OpenMarkerSuggestionMenu(
              kestrel_browser::FakeTextSuggestionHost::kMaxSuggestions);
          break;
        case 7:
          frame.GetTextSuggestionController()
              .CloseSuggestionMenuAndResumeGrammar();
          break;
      }
      // Checked after every event, including those that only move the clock, so that a failure
      // stops at the event that caused it.
      const blink::Document& document = page.GetDocument();
      const blink::SelectionInDOMTree& selection =
          frame.Selection().GetSelectionInDOMTree();
      CHECK(selection.anchor.IsValidFor(document));
      CHECK(selection.focus.IsValidFor(document));
      const blink::SelectionController& controller =
          handler.GetSelectionController();
      CHECK(controller.pending_hover_position().IsValidFor(document));
      CHECK(controller.shown_hover_position().IsValidFor(document));
    }
    // Messages still queued have to be delivered before the markers and the host's bad-message
    // flag are read for the last time.
    env->RunUntilIdle();
    // All type bits are set, so every kind of marker is checked and not only the spelling markers
    // added above.
    for (const auto& [node, marker] : markers.MarkersIntersectingRange(
             blink::EphemeralRange::RangeOfContents(page.GetDocument()),
             blink::DocumentMarkerTypes(~0u))) {
      CHECK(node->IsDescendantOf(field) || node->IsDescendantOf(paragraph));
      // Offsets are relative to the marker's own text node. A marker may end exactly at the node's
      // length but may not be empty.
      CHECK_LT(marker->StartOffset(), marker->EndOffset());
      CHECK_LE(marker->EndOffset(), node->length());
    }
    CHECK(!host.saw_bad_message());
  }
  // The block above has closed, so the page, host and broker are already gone. Tasks posted by the
  // teardown are run here so that they do not spill into the next input.
  blink::ThreadHeap::Current().DestroyAllForTesting();
  env->RunUntilIdle();
  return 0;
}
