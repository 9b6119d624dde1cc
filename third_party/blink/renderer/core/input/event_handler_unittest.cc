#include "third_party/blink/renderer/core/input/event_handler.h"

#include <cstring>
#include <optional>

#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "platform/browser/suggestion/fake_text_suggestion_host.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/public/common/input/web_mouse_event.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/events/page_event_record.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/editing/selection_controller.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/input/mouse_event_manager.h"
#include "third_party/blink/renderer/core/layout/hit_test_result.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"
#include "third_party/blink/renderer/platform/testing/runtime_enabled_features_test_helpers.h"

namespace blink {
namespace {

using Button = WebPointerProperties::Button;
using kestrel_browser::FakeTextSuggestionHost;

constexpr int kNone = static_cast<int>(GrammarMarkerAction::kNone);
constexpr int kClick = static_cast<int>(GrammarMarkerAction::kSingleClick);
constexpr int kHover = static_cast<int>(GrammarMarkerAction::kHover);
constexpr int kRight = static_cast<int>(GrammarMarkerAction::kRightButton);
constexpr int kTouch = WebInputEvent::kIsCompatibilityEventForTouch;

// Where a gesture lands: on the misspelled first word or on unmarked
// text, of the editable field or of a paragraph nobody can edit, or
// outside every box.
enum class Target { kMarkedField, kPlainField, kMarkedText, kPlainText, kOff };

// A page with an editable field and a paragraph, each "Thsi is fine."
// with a spelling marker on "Thsi", and the browser's suggestion host.
class EventHandlerTest : public testing::Test {
 protected:
  EventHandlerTest() {
    host_.ServeOn(broker_);
    page_.MainFrame().SetBrowserInterfaceBroker(&broker_);
    field_ = page_.AddContentEditable(u"Thsi is fine.", kFieldBox);
    paragraph_ = page_.AddParagraph(u"Thsi is fine.", kParagraphBox);
    for (Element* element : {field_.Get(), paragraph_.Get()}) {
      Markers().AddSpellingMarker(RangeOfTextOffsets(*element, 0, 4),
                                  String(u"This"));
    }
  }
  ~EventHandlerTest() override { ThreadHeap::Current().DestroyAllForTesting(); }

  static constexpr gfx::Rect kFieldBox{10, 20, 400, 48};
  static constexpr gfx::Rect kParagraphBox{10, 100, 400, 48};

  LocalFrame& Frame() { return page_.MainFrame(); }
  EventHandler& Handler() { return Frame().GetEventHandler(); }
  SelectionController& Selection() {
    return Handler().GetSelectionController();
  }
  DocumentMarkerController& Markers() { return page_.GetDocument().Markers(); }
  PageEventRecord& PageEvents() {
    return PageEventRecord::From(page_.GetDocument());
  }
  void SetAction(int action) {
    page_.GetPage().GetSettings().SetKestrelGrammarMarkerAction(action);
  }

  // The point on the boundary before text offset `offset` of the first
  // line of `element`, `dx` pixels to the side.
  static gfx::PointF At(const Element* element, int offset, float dx = 0) {
    const gfx::Rect& box = element->BoxRect();
    return {box.x() + offset * 8 + dx, box.y() + 8.0f};
  }
  // The text offset each target lies at, in its element.
  static int OffsetOf(Target target) {
    return target == Target::kMarkedField || target == Target::kMarkedText ? 2
                                                                           : 10;
  }
  gfx::PointF PointOn(Target target) {
    switch (target) {
      case Target::kMarkedField:
      case Target::kPlainField:
        return At(field_, OffsetOf(target));
      case Target::kMarkedText:
      case Target::kPlainText:
        return At(paragraph_, OffsetOf(target));
      case Target::kOff:
        return {600, 500};
    }
    return {};
  }
  Element* ElementOf(Target target) {
    return target == Target::kMarkedField || target == Target::kPlainField
               ? field_.Get()
               : paragraph_.Get();
  }

  static WebMouseEvent Mouse(WebInputEvent::Type type,
                             const gfx::PointF& at,
                             Button button,
                             int modifiers = 0) {
    return WebMouseEvent(type, at, button, /*click_count=*/1, modifiers);
  }
  void Press(const gfx::PointF& at, Button button, int modifiers = 0) {
    Handler().HandleMousePressEvent(
        Mouse(WebInputEvent::Type::kMouseDown, at, button, modifiers));
  }
  void Release(const gfx::PointF& at, Button button) {
    Handler().HandleMouseReleaseEvent(
        Mouse(WebInputEvent::Type::kMouseUp, at, button));
  }
  void Click(const gfx::PointF& at, Button button, int modifiers = 0) {
    Press(at, button, modifiers);
    Release(at, button);
  }
  void Move(const gfx::PointF& at, int modifiers = 0) {
    Handler().HandleMouseMoveEvent(Mouse(WebInputEvent::Type::kMouseMove, at,
                                         Button::kNoButton, modifiers));
  }
  WebInputEventResult ContextMenu(const gfx::PointF& at, Button button) {
    return Handler().SendContextMenuEvent(
        Mouse(WebInputEvent::Type::kContextMenu, at, button));
  }

  // The browser's menu-timer requests so far.
  int MenuRequests() {
    env_.RunUntilIdle();
    return host_.timer_requests();
  }
  // How many times the hover timer was started.
  int HoverStarts() {
    int starts = 0;
    for (const PostedTaskRecord& post : Frame().posted_tasks()) {
      if (post.type == TaskType::kInternalUserInteraction &&
          std::strcmp(post.from.function_name(),
                      "HandlePotentialHoverSuggestion") == 0) {
        ++starts;
      }
    }
    return starts;
  }
  // The caret as (element, text offset); nullopt without a caret.
  std::optional<std::pair<Element*, int>> Caret() {
    const SelectionInDOMTree& selection =
        Frame().Selection().GetSelectionInDOMTree();
    if (selection.IsNone() || selection.anchor != selection.focus)
      return std::nullopt;
    for (Element* element : {field_.Get(), paragraph_.Get()}) {
      Node* anchor = selection.anchor.AnchorNode();
      if (anchor == element || anchor->IsDescendantOf(element))
        return std::make_pair(element,
                              TextOffsetOf(*element, selection.anchor));
    }
    return std::nullopt;
  }
  Position FieldPosition(int offset) {
    return PositionAtTextOffset(*field_, offset);
  }

  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  BrowserInterfaceBrokerProxy broker_;
  FakeTextSuggestionHost host_;
  PageBuilder page_;
  Persistent<Element> field_;
  Persistent<Element> paragraph_;
};

// A single press on text: the caret goes where it lands, and the menu is
// asked for as the setting, the engine's feature, the button, touch and
// the text under the press say.
TEST_F(EventHandlerTest, SingleClick) {
  struct Case {
    const char* name;
    int action;
    bool feature;
    Button button;
    bool touch;
    Target target;
    bool asks;
  };
  const Case cases[] = {
      {"click setting, left, marker", kClick, false, Button::kLeft, false,
       Target::kMarkedField, true},
      {"click setting, left, unmarked", kClick, false, Button::kLeft, false,
       Target::kPlainField, false},
      {"click setting, middle", kClick, false, Button::kMiddle, false,
       Target::kMarkedField, false},
      {"click setting, right", kClick, false, Button::kRight, false,
       Target::kMarkedField, false},
      {"click setting, not editable", kClick, false, Button::kLeft, false,
       Target::kMarkedText, false},
      {"no gesture", kNone, false, Button::kLeft, false, Target::kMarkedField,
       false},
      {"no gesture, feature on", kNone, true, Button::kLeft, false,
       Target::kMarkedField, true},
      {"feature on, middle", kNone, true, Button::kMiddle, false,
       Target::kMarkedField, false},
      {"hover setting", kHover, false, Button::kLeft, false,
       Target::kMarkedField, false},
      {"right-button setting", kRight, false, Button::kLeft, false,
       Target::kMarkedField, false},
      {"unknown setting", 7, false, Button::kLeft, false, Target::kMarkedField,
       false},
      {"tap, no gesture", kNone, false, Button::kLeft, true,
       Target::kMarkedField, true},
      {"tap, any button", kNone, false, Button::kMiddle, true,
       Target::kMarkedField, true},
      {"tap, unmarked", kNone, false, Button::kLeft, true, Target::kPlainField,
       false},
      {"tap, not editable", kClick, true, Button::kLeft, true,
       Target::kMarkedText, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAction(c.action);
    ScopedLeftClickToHandleSuggestionForTest feature(c.feature);
    Frame().Selection().Clear();
    const int before = MenuRequests();
    const int layouts = page_.GetDocument().layout_updates();
    Click(PointOn(c.target), c.button, c.touch ? kTouch : 0);
    EXPECT_EQ(MenuRequests(), before + (c.asks ? 1 : 0));
    EXPECT_EQ(Caret(), std::make_pair(ElementOf(c.target), OffsetOf(c.target)));
    if (c.asks) {
      EXPECT_GT(page_.GetDocument().layout_updates(), layouts);
      EXPECT_EQ(page_.GetDocument().last_update_reason(),
                DocumentUpdateReason::kInput);
    }
  }
  EXPECT_EQ(PageEvents().CountOf("mousedown"), int(std::size(cases)));
  EXPECT_EQ(PageEvents().CountOf("selectstart"), int(std::size(cases)));
  EXPECT_EQ(PageEvents().CountOf("contextmenu"), 0);
  EXPECT_FALSE(host_.saw_bad_message());
}

// What the page cancels, or a press that is no single click, places no
// caret and asks for nothing; the same press uncancelled does both.
TEST_F(EventHandlerTest, PressesThatPlaceNoCaret) {
  struct Case {
    const char* name;
    const char* canceled;
    int click_count;
    gfx::PointF at;
    bool places = false;
  };
  const Case cases[] = {
      {"nothing cancelled", nullptr, 1, PointOn(Target::kMarkedField), true},
      {"mousedown cancelled", "mousedown", 1, PointOn(Target::kMarkedField)},
      {"selectstart cancelled", "selectstart", 1,
       PointOn(Target::kMarkedField)},
      {"double click", nullptr, 2, PointOn(Target::kMarkedField)},
      {"outside every box", nullptr, 1, PointOn(Target::kOff)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder page;
    page.MainFrame().SetBrowserInterfaceBroker(&broker_);
    page.GetPage().GetSettings().SetKestrelGrammarMarkerAction(kClick);
    Element* field = page.AddContentEditable(u"Thsi is fine.", kFieldBox);
    page.GetDocument().Markers().AddSpellingMarker(
        RangeOfTextOffsets(*field, 0, 4), String(u"This"));
    page.SetCaret(field, 10);
    if (c.canceled)
      PageEventRecord::From(page.GetDocument()).CancelEventsOfType(c.canceled);
    const int before = MenuRequests();
    WebMouseEvent press(WebInputEvent::Type::kMouseDown, c.at, Button::kLeft,
                        c.click_count, 0);
    page.MainFrame().GetEventHandler().HandleMousePressEvent(press);
    EXPECT_EQ(MenuRequests(), before + (c.places ? 1 : 0));
    EXPECT_EQ(TextOffsetOf(*field, page.MainFrame().Selection().Start()),
              c.places ? OffsetOf(Target::kMarkedField) : 10);
    EXPECT_EQ(PageEventRecord::From(page.GetDocument()).CountOf("mousedown"),
              c.at == PointOn(Target::kOff) ? 0 : 1);
  }
  // A press without a button is not one.
  EXPECT_EQ(Handler().HandleMousePressEvent(
                Mouse(WebInputEvent::Type::kMouseDown,
                      PointOn(Target::kMarkedField), Button::kNoButton)),
            WebInputEventResult::kHandledSuppressed);
  EXPECT_EQ(PageEvents().CountOf("mousedown"), 0);
}

// A press outside every box makes no click.
TEST_F(EventHandlerTest, PressOnNothingInvalidatesTheClick) {
  Press(PointOn(Target::kMarkedField), Button::kLeft);
  EXPECT_EQ(Handler().GetMouseEventManager().ClickElement(), field_.Get());
  EXPECT_TRUE(Handler().GetMouseEventManager().MousePressed());
  Release(PointOn(Target::kMarkedField), Button::kLeft);
  EXPECT_FALSE(Handler().GetMouseEventManager().MousePressed());
  Press(PointOn(Target::kOff), Button::kLeft);
  EXPECT_EQ(Handler().GetMouseEventManager().ClickElement(), nullptr);
  EXPECT_EQ(Handler().GetMouseEventManager().ClickCount(), 0);
}

// The press lands where the widget point, taken through the frame's scale
// and translation into the root frame and through the frame's scroll into
// the document, shows the text.
TEST_F(EventHandlerTest, PressPointThroughScaleTranslationAndScroll) {
  SetAction(kClick);
  page_.SetScrollOffset({0, 30});
  // Document point (10 + 8 * 3, 28) is root-frame point (34, -2): with a
  // scale of 2 and a translation of (4, -6), widget point (60, 8).
  WebMouseEvent press =
      Mouse(WebInputEvent::Type::kMouseDown, {60, 8}, Button::kLeft);
  press.SetFrameScale(2);
  press.SetFrameTranslate({4, -6});
  EXPECT_EQ(press.PositionInRootFrame(), gfx::PointF(34, -2));
  Handler().HandleMousePressEvent(press);
  EXPECT_EQ(Caret(), std::make_pair(field_.Get(), 3));
  EXPECT_EQ(MenuRequests(), 1);
}

// A child frame's handler takes the root-frame point through the frame's
// place in its parent, the parent's scroll and its own scroll.
TEST_F(EventHandlerTest, PointsInAChildFrame) {
  LocalFrame* child = page_.AddLocalChildFrame();
  child->SetBrowserInterfaceBroker(&broker_);
  child->SetOffsetInParent({100, 50});
  page_.SetScrollOffset({0, 30});
  page_.SetScrollOffset({0, 10}, child);
  Element* field = page_.AddContentEditable(u"Thsi is fine.", kFieldBox, child);
  child->GetDocument()->Markers().AddSpellingMarker(
      RangeOfTextOffsets(*field, 0, 4), String(u"This"));
  // Offset 3 of the child's field, document point (34, 28), is (34, 18)
  // in its viewport and (134, 38) in the root frame.
  const gfx::PointF at(134, 38);
  SetAction(kClick);
  child->GetEventHandler().HandleMousePressEvent(
      Mouse(WebInputEvent::Type::kMouseDown, at, Button::kLeft));
  EXPECT_EQ(TextOffsetOf(*field, child->Selection().Start()), 3);
  EXPECT_EQ(MenuRequests(), 1);

  SetAction(kRight);
  child->Selection().Clear();
  EXPECT_EQ(child->GetEventHandler().SendContextMenuEvent(
                Mouse(WebInputEvent::Type::kContextMenu, at, Button::kRight)),
            WebInputEventResult::kHandledApplication);
  EXPECT_EQ(TextOffsetOf(*field, child->Selection().Start()), 3);
  EXPECT_EQ(MenuRequests(), 2);
  EXPECT_FALSE(host_.saw_bad_message());
}

// A context-menu request: with the right-button setting, a right button
// on marked editable text moves the caret there and asks for the menu in
// place of the page's contextmenu event.
TEST_F(EventHandlerTest, RightButton) {
  struct Case {
    const char* name;
    int action;
    Button button;
    Target target;
    bool asks;
    bool caret_moves;
  };
  const Case cases[] = {
      {"marker", kRight, Button::kRight, Target::kMarkedField, true, true},
      {"unmarked", kRight, Button::kRight, Target::kPlainField, false, true},
      {"not editable", kRight, Button::kRight, Target::kMarkedText, false,
       false},
      {"plain paragraph", kRight, Button::kRight, Target::kPlainText, false,
       false},
      {"outside every box", kRight, Button::kRight, Target::kOff, false, false},
      {"left button", kRight, Button::kLeft, Target::kMarkedField, false,
       false},
      {"no button (the keyboard)", kRight, Button::kNoButton,
       Target::kMarkedField, false, false},
      {"click setting", kClick, Button::kRight, Target::kMarkedField, false,
       false},
      {"no gesture", kNone, Button::kRight, Target::kMarkedField, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAction(c.action);
    page_.SetCaret(field_, 6);
    const int before = MenuRequests();
    const int seen = PageEvents().CountOf("contextmenu");
    const WebInputEventResult result = ContextMenu(PointOn(c.target), c.button);
    EXPECT_EQ(MenuRequests(), before + (c.asks ? 1 : 0));
    EXPECT_EQ(PageEvents().CountOf("contextmenu"), seen + (c.asks ? 0 : 1));
    EXPECT_EQ(result, c.asks ? WebInputEventResult::kHandledApplication
                             : WebInputEventResult::kNotHandled);
    EXPECT_EQ(Caret(), std::make_pair(field_.Get(),
                                      c.caret_moves ? OffsetOf(c.target) : 6));
    EXPECT_EQ(page_.GetDocument().last_update_reason(),
              DocumentUpdateReason::kContextMenu);
  }
  EXPECT_FALSE(host_.saw_bad_message());
}

// The contextmenu event goes to the element under the point, or to the
// one the caller names; a press in progress ends with it.
TEST_F(EventHandlerTest, ContextMenuTargetAndPressState) {
  Press(PointOn(Target::kPlainText), Button::kRight);
  ASSERT_TRUE(Handler().GetMouseEventManager().MousePressed());
  ContextMenu(PointOn(Target::kPlainText), Button::kRight);
  EXPECT_FALSE(Handler().GetMouseEventManager().MousePressed());
  Handler().SendContextMenuEvent(
      Mouse(WebInputEvent::Type::kContextMenu, PointOn(Target::kPlainText),
            Button::kRight),
      field_);
  ContextMenu(PointOn(Target::kOff), Button::kRight);
  const HeapVector<PageEventRecord::Entry>& entries = PageEvents().entries();
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[entries.size() - 3].target.Get(), paragraph_.Get());
  EXPECT_EQ(entries[entries.size() - 2].target.Get(), field_.Get());
  EXPECT_EQ(entries.back().target.Get(), page_.GetDocument().body());
  // The page may cancel it; then the browser shows no context menu.
  PageEvents().CancelEventsOfType("contextmenu");
  EXPECT_EQ(ContextMenu(PointOn(Target::kPlainText), Button::kRight),
            WebInputEventResult::kHandledApplication);
}

class HoverTest : public EventHandlerTest {
 protected:
  HoverTest() { SetAction(kHover); }

  // Rests on field offset `offset` until the timer fired.
  void HoverUntilShown(int offset) {
    Move(At(field_, offset));
    env_.FastForwardBy(base::Milliseconds(400));
    ASSERT_EQ(Selection().shown_hover_position(), FieldPosition(offset));
  }
};

// Moves within one text position start the 400 ms timer once; each new
// position starts it again; once it fired, resting there again does
// nothing until the pointer has left editable text.
TEST_F(HoverTest, OneTimerPerNewPosition) {
  for (float dx : {-3.0f, 0.0f, 1.0f, 3.0f})
    Move(At(field_, 2, dx));
  EXPECT_EQ(HoverStarts(), 1);
  EXPECT_EQ(Selection().pending_hover_position(), FieldPosition(2));
  env_.FastForwardBy(base::Milliseconds(399));
  EXPECT_EQ(MenuRequests(), 0);
  env_.FastForwardBy(base::Milliseconds(1));
  EXPECT_EQ(MenuRequests(), 1);
  EXPECT_EQ(Selection().shown_hover_position(), FieldPosition(2));
  EXPECT_TRUE(Selection().pending_hover_position().IsNull());

  // The same place again: nothing.
  Move(At(field_, 2, 2));
  env_.FastForwardBy(base::Seconds(1));
  EXPECT_EQ(HoverStarts(), 1);
  EXPECT_EQ(MenuRequests(), 1);

  // Another marked position asks again; an unmarked one starts the timer
  // but asks for nothing.
  Move(At(field_, 3));
  EXPECT_EQ(HoverStarts(), 2);
  EXPECT_TRUE(Selection().shown_hover_position().IsNull());
  env_.FastForwardBy(base::Milliseconds(400));
  EXPECT_EQ(MenuRequests(), 2);
  Move(At(field_, 10));
  env_.FastForwardBy(base::Milliseconds(400));
  EXPECT_EQ(HoverStarts(), 3);
  EXPECT_EQ(MenuRequests(), 2);

  // Leaving editable text forgets where it asked.
  Move(At(field_, 3));
  env_.FastForwardBy(base::Milliseconds(400));
  EXPECT_EQ(MenuRequests(), 3);
  Move(PointOn(Target::kMarkedText));
  EXPECT_TRUE(Selection().shown_hover_position().IsNull());
  Move(At(field_, 3));
  env_.FastForwardBy(base::Milliseconds(400));
  EXPECT_EQ(HoverStarts(), 5);
  EXPECT_EQ(MenuRequests(), 4);

  // A new position restarts a running timer: the wait counts from there.
  Move(At(field_, 1));
  env_.FastForwardBy(base::Milliseconds(300));
  Move(At(field_, 2));
  env_.FastForwardBy(base::Milliseconds(399));
  EXPECT_EQ(MenuRequests(), 4);
  env_.FastForwardBy(base::Milliseconds(1));
  EXPECT_EQ(MenuRequests(), 5);
  EXPECT_EQ(Selection().shown_hover_position(), FieldPosition(2));
  EXPECT_FALSE(host_.saw_bad_message());
}

// Moves that are no resting pointer leave a running timer and its
// position as they are.
TEST_F(HoverTest, MovesThatChangeNothing) {
  struct Case {
    const char* name;
    int modifiers;
    Button button;
  };
  const Case cases[] = {
      {"relative motion", WebInputEvent::kRelativeMotionEvent,
       Button::kNoButton},
      {"button held", WebInputEvent::kLeftButtonDown, Button::kLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Move(At(field_, 1));
    const int starts = HoverStarts();
    Handler().HandleMouseMoveEvent(Mouse(WebInputEvent::Type::kMouseMove,
                                         At(field_, 5), c.button, c.modifiers));
    EXPECT_EQ(HoverStarts(), starts);
    EXPECT_TRUE(Selection().IsHoverSuggestionTimerActive());
    EXPECT_EQ(Selection().pending_hover_position(), FieldPosition(1));
    Move(At(field_, 6));
  }

  // A press that may start a selection, until its release.
  Move(At(field_, 1));
  Press(At(field_, 9), Button::kLeft);
  ASSERT_TRUE(Selection().MouseDownMayStartSelect());
  const int starts = HoverStarts();
  Move(At(field_, 5));
  EXPECT_EQ(HoverStarts(), starts);
  EXPECT_EQ(Selection().pending_hover_position(), FieldPosition(1));
  Release(At(field_, 9), Button::kLeft);
  Move(At(field_, 5));
  EXPECT_EQ(HoverStarts(), starts + 1);

  // An open menu.
  page_.SetCaret(field_, 2);
  env_.RunUntilIdle();
  Frame().GetTextSuggestionController().OpenMarkerSuggestionMenu(
      FakeTextSuggestionHost::kMaxSuggestions);
  ASSERT_TRUE(Frame().GetTextSuggestionController().IsMenuOpen());
  Move(At(field_, 8));
  EXPECT_EQ(HoverStarts(), starts + 1);
  EXPECT_EQ(Selection().pending_hover_position(), FieldPosition(5));

  // A mouse leave is no move.
  Frame().GetTextSuggestionController().CloseSuggestionMenuAndResumeGrammar();
  Handler().HandleMouseLeaveEvent(Mouse(WebInputEvent::Type::kMouseLeave,
                                        PointOn(Target::kPlainText),
                                        Button::kNoButton));
  EXPECT_TRUE(Selection().IsHoverSuggestionTimerActive());
  EXPECT_EQ(Selection().pending_hover_position(), FieldPosition(5));
}

// Off editable text the timer stops and the shown position is forgotten,
// the pending one kept; with the setting away from hover the timer stops
// and both are kept.
TEST_F(HoverTest, LeavingEditableTextAndChangingTheSetting) {
  Persistent<Element> unlaid = page_.GetDocument().CreateElement("div");
  unlaid->setAttribute("contenteditable", "true");
  page_.GetDocument().body()->AppendChild(unlaid);
  struct Case {
    const char* name;
    HitTestResult result;
  };
  const Case cases[] = {
      {"not editable",
       HitTestDocument(page_.GetDocument(),
                       gfx::ToFlooredPoint(PointOn(Target::kPlainText)))},
      {"no inner node", HitTestResult()},
      {"no layout object", HitTestResult(unlaid, {0, 0})},
  };
  const WebMouseEvent move =
      Mouse(WebInputEvent::Type::kMouseMove, {}, Button::kNoButton);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoverUntilShown(2);
    Selection().HandlePotentialHoverSuggestion(move, c.result);
    EXPECT_TRUE(Selection().shown_hover_position().IsNull());
    Move(At(field_, 4));
    ASSERT_TRUE(Selection().IsHoverSuggestionTimerActive());
    Selection().HandlePotentialHoverSuggestion(move, c.result);
    EXPECT_FALSE(Selection().IsHoverSuggestionTimerActive());
    EXPECT_EQ(Selection().pending_hover_position(), FieldPosition(4));
  }

  HoverUntilShown(2);
  Move(At(field_, 4));
  SetAction(kNone);
  Move(PointOn(Target::kPlainText));
  EXPECT_FALSE(Selection().IsHoverSuggestionTimerActive());
  EXPECT_EQ(Selection().pending_hover_position(), FieldPosition(4));
  SetAction(kHover);
  HoverUntilShown(2);
  SetAction(kClick);
  Move(At(field_, 4));
  EXPECT_EQ(Selection().shown_hover_position(), FieldPosition(2));
  EXPECT_TRUE(Selection().pending_hover_position().IsNull());
}

// When the timer fires it asks only with the setting still on hover, no
// menu open, its position still in the document and no text selected.
TEST_F(HoverTest, TimerFiresOnlyWhenItStillMay) {
  // A text selection keeps the pending position.
  Move(At(field_, 2));
  Frame().Selection().SetSelection({FieldPosition(0), FieldPosition(4)});
  env_.FastForwardBy(base::Milliseconds(400));
  EXPECT_EQ(MenuRequests(), 0);
  EXPECT_EQ(Selection().pending_hover_position(), FieldPosition(2));
  EXPECT_TRUE(Selection().shown_hover_position().IsNull());

  // The setting changed while it ran.
  Frame().Selection().Clear();
  Move(At(field_, 3));
  SetAction(kRight);
  env_.FastForwardBy(base::Milliseconds(400));
  EXPECT_EQ(MenuRequests(), 0);
  SetAction(kHover);

  // A menu opened while it ran.
  Move(At(field_, 1));
  page_.SetCaret(field_, 2);
  env_.RunUntilIdle();
  Frame().GetTextSuggestionController().OpenMarkerSuggestionMenu(
      FakeTextSuggestionHost::kMaxSuggestions);
  env_.FastForwardBy(base::Milliseconds(400));
  EXPECT_EQ(MenuRequests(), 0);
  EXPECT_EQ(Selection().pending_hover_position(), FieldPosition(1));
  EXPECT_TRUE(Selection().shown_hover_position().IsNull());
  Frame().GetTextSuggestionController().CloseSuggestionMenuAndResumeGrammar();
  Frame().Selection().Clear();

  // The text shrank below its offset; the marker at its start stays.
  Move(At(field_, 10));
  ToTextOrNull(field_->firstChild())->setData(u"Thsi");
  env_.FastForwardBy(base::Milliseconds(400));
  EXPECT_EQ(MenuRequests(), 0);
  EXPECT_TRUE(Selection().shown_hover_position().IsNull());
  ToTextOrNull(field_->firstChild())->setData(u"Thsi is fine.");

  // The text went away.
  Move(At(field_, 2));
  page_.RemoveElement(field_);
  env_.FastForwardBy(base::Milliseconds(400));
  EXPECT_EQ(MenuRequests(), 0);
  EXPECT_TRUE(Selection().shown_hover_position().IsNull());
}

// A detached frame has no page: no gesture asks for a menu.
TEST_F(HoverTest, NothingOnceTheFrameIsDetached) {
  Move(At(field_, 2));
  Frame().Detach();
  env_.FastForwardBy(base::Seconds(1));
  Move(At(field_, 3));
  Click(At(field_, 2), Button::kLeft);
  ContextMenu(At(field_, 2), Button::kRight);
  EXPECT_EQ(MenuRequests(), 0);
  EXPECT_FALSE(Selection().IsHoverSuggestionTimerActive());
}

}  // namespace
}  // namespace blink
