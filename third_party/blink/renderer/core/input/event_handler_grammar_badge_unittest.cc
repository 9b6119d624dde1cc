#include <optional>
#include <utility>

#include "base/functional/bind.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "platform/browser/grammar/fake_grammar_checker.h"
#include "platform/browser/suggestion/fake_text_suggestion_host.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/public/common/input/web_mouse_event.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/events/page_event_record.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_backend_impl.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/frame/remote_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/html/forms/text_control_element.h"
#include "third_party/blink/renderer/core/input/event_handler.h"
#include "third_party/blink/renderer/core/input/mouse_event_manager.h"
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"

namespace blink {
namespace {

using Button = WebPointerProperties::Button;
using kestrel_browser::FakeGrammarChecker;
using kestrel_browser::FakeTextSuggestionHost;

// Every "bad" is flagged, with "good" as its suggestion.
Vector<mojom::GrammarIssuePtr> FlagBad(const String& text) {
  Vector<mojom::GrammarIssuePtr> issues;
  for (size_t at = text.Find(u"bad"); at != kNotFound;
       at = text.Find(u"bad", at + 1)) {
    auto issue = std::make_unique<mojom::GrammarIssue>();
    issue->offset = static_cast<int32_t>(at);
    issue->length = 3;
    issue->suggestions.push_back(String(u"good"));
    issues.push_back(std::move(issue));
  }
  return issues;
}

// A page whose field "This is bad here." at (20, 30) 300 x 40 has been
// reviewed: the main frame's badge shows a red "1" at (296, 46) 18 x 18.
class GrammarBadgeInputTest : public testing::Test {
 protected:
  GrammarBadgeInputTest() {
    Settings& settings = page_.GetPage().GetSettings();
    settings.SetKestrelGrammarAssistantEnabled(true);
    settings.SetKestrelGrammarShowIndicator(true);
    checker_.ServeOn(broker_);
    checker_.set_rule(base::BindRepeating(&FlagBad));
    host_.ServeOn(broker_);
    page_.MainFrame().SetBrowserInterfaceBroker(&broker_);
    backend_ = MakeGarbageCollected<TextSuggestionBackendImpl>(Main());
    backend_->Bind(host_.BindBackend());
    field_ = page_.AddContentEditable(u"This is bad here.", kFieldBox);
    page_.SetCaret(field_, 0);
    env_.FastForwardBy(base::Seconds(3));
  }
  ~GrammarBadgeInputTest() override {
    ThreadHeap::Current().DestroyAllForTesting();
  }

  static constexpr gfx::Rect kFieldBox{20, 30, 300, 40};
  static constexpr gfx::PointF kOnBadge{305, 55};
  static constexpr gfx::PointF kOffBadge{100, 50};

  LocalFrame& Main() { return page_.MainFrame(); }
  KestrelGrammarIndicatorOverlay* Badge(LocalFrame* frame = nullptr) {
    return (frame ? frame : &Main())
        ->DomWindow()
        ->GetSpellChecker()
        .indicator();
  }
  SpellChecker& Spell(LocalFrame* frame = nullptr) {
    return (frame ? frame : &Main())->DomWindow()->GetSpellChecker();
  }
  PageEventRecord& PageEvents(LocalFrame* frame = nullptr) {
    return PageEventRecord::From(*(frame ? frame : &Main())->GetDocument());
  }
  int Caret() { return TextOffsetOf(*field_, Main().Selection().Start()); }

  static WebMouseEvent Mouse(WebInputEvent::Type type,
                             const gfx::PointF& at,
                             Button button) {
    return WebMouseEvent(type, at, button, /*click_count=*/1, 0);
  }
  WebInputEventResult Press(const gfx::PointF& at,
                            Button button,
                            LocalFrame* frame = nullptr) {
    return (frame ? frame : &Main())
        ->GetEventHandler()
        .HandleMousePressEvent(
            Mouse(WebInputEvent::Type::kMouseDown, at, button));
  }
  WebInputEventResult ContextMenu(const gfx::PointF& at,
                                  Button button,
                                  LocalFrame* frame = nullptr) {
    return (frame ? frame : &Main())
        ->GetEventHandler()
        .SendContextMenuEvent(
            Mouse(WebInputEvent::Type::kContextMenu, at, button));
  }

  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  BrowserInterfaceBrokerProxy broker_;
  FakeGrammarChecker checker_;
  FakeTextSuggestionHost host_;
  PageBuilder page_;
  Persistent<TextSuggestionBackendImpl> backend_;
  Persistent<Element> field_;
};

// A left press on the badge is the badge's: the page sees no mousedown,
// the press makes no click, and the walk-through puts the caret on the
// issue. Other buttons, and points off the badge, go to the page.
TEST_F(GrammarBadgeInputTest, LeftPressOnTheBadgeStartsTheWalkthrough) {
  ASSERT_EQ(Badge()->state(), 3);
  ASSERT_EQ(Badge()->rect(), gfx::RectF(296, 46, 18, 18));
  struct Case {
    const char* name;
    gfx::PointF at;
    Button button;
    bool taken;
  };
  const Case cases[] = {
      {"left, centre", kOnBadge, Button::kLeft, true},
      {"left, top-left corner", {296, 46}, Button::kLeft, true},
      {"left, right edge", {314, 55}, Button::kLeft, false},
      {"left, bottom edge", {305, 64}, Button::kLeft, false},
      {"left, off the badge", kOffBadge, Button::kLeft, false},
      {"middle", kOnBadge, Button::kMiddle, false},
      {"right", kOnBadge, Button::kRight, false},
  };
  Element* other = page_.AddParagraph(u"Elsewhere.", {20, 300, 300, 40});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page_.SetCaret(field_, 2);
    page_.GetDocument().SetFocusedElement(other);
    const int mousedowns = PageEvents().CountOf("mousedown");
    const int timers = host_.timer_requests();
    const WebInputEventResult result = Press(c.at, c.button);
    env_.RunUntilIdle();
    MouseEventManager& mouse = Main().GetEventHandler().GetMouseEventManager();
    EXPECT_EQ(PageEvents().CountOf("mousedown"),
              mousedowns + (c.taken ? 0 : 1));
    EXPECT_EQ(Spell().walkthrough_active(), c.taken);
    EXPECT_EQ(host_.timer_requests(), timers + (c.taken ? 1 : 0));
    if (c.taken) {
      EXPECT_EQ(result, WebInputEventResult::kHandledApplication);
      EXPECT_EQ(mouse.ClickCount(), 0);
      EXPECT_EQ(mouse.ClickElement(), nullptr);
      EXPECT_EQ(Caret(), 8);
      EXPECT_EQ(page_.GetDocument().FocusedElement(), other);
    } else {
      EXPECT_NE(result, WebInputEventResult::kHandledApplication);
      EXPECT_EQ(mouse.ClickElement(), field_.Get());
    }
    Main().GetEventHandler().HandleMouseReleaseEvent(
        Mouse(WebInputEvent::Type::kMouseUp, c.at, c.button));
    if (c.taken) {
      // The browser's timer opens the issue's menu; closing it ends the
      // walk-through.
      env_.FastForwardBy(FakeTextSuggestionHost::kMenuTimerDelay);
      ASSERT_FALSE(host_.menus().empty());
      EXPECT_EQ(host_.menus().back().marked_text, String(u"bad"));
      ASSERT_TRUE(host_.DismissMenu());
      env_.RunUntilIdle();
      EXPECT_FALSE(Spell().walkthrough_active());
    }
  }
  EXPECT_EQ(PageEvents().CountOf("selectstart"),
            PageEvents().CountOf("mousedown"));
  EXPECT_FALSE(host_.saw_bad_message());
}

// A context-menu request on the badge, with any button or none, asks for
// the review menu at the badge's centre and the page sees no contextmenu.
TEST_F(GrammarBadgeInputTest, ContextMenuOnTheBadgeOpensTheReviewMenu) {
  for (Button button :
       {Button::kRight, Button::kLeft, Button::kMiddle, Button::kNoButton}) {
    SCOPED_TRACE(static_cast<int>(button));
    const size_t menus = host_.review_menus().size();
    EXPECT_EQ(ContextMenu(kOnBadge, button),
              WebInputEventResult::kHandledApplication);
    env_.RunUntilIdle();
    ASSERT_EQ(host_.review_menus().size(), menus + 1);
    const auto& menu = host_.review_menus().back();
    EXPECT_EQ(menu.x, 305);
    EXPECT_EQ(menu.y, 55);
    EXPECT_EQ(menu.text, String(u"This is bad here."));
    EXPECT_EQ(menu.corrected_text, String(u"This is good here."));
  }
  EXPECT_EQ(PageEvents().CountOf("contextmenu"), 0);
  EXPECT_FALSE(Spell().walkthrough_active());

  // Off the badge, on the badge's right edge, or with the badge hidden,
  // the page has its contextmenu event.
  const size_t menus = host_.review_menus().size();
  ContextMenu(kOffBadge, Button::kRight);
  ContextMenu({314, 55}, Button::kRight);
  Badge()->EnsureOverlay(0, 0, nullptr);
  ContextMenu(kOnBadge, Button::kRight);
  env_.RunUntilIdle();
  EXPECT_EQ(host_.review_menus().size(), menus);
  EXPECT_EQ(PageEvents().CountOf("contextmenu"), 3);
  EXPECT_FALSE(host_.saw_bad_message());
}

// The menu carries a text control's value and the correction of its
// inner editor; a badge with no field left asks for nothing.
TEST_F(GrammarBadgeInputTest, ReviewMenuOfATextArea) {
  HTMLTextAreaElement* area =
      page_.AddTextArea(u"A bad line.\nAnother bad one.", {20, 200, 300, 80});
  page_.SetCaret(area, 0);
  env_.FastForwardBy(base::Seconds(3));
  ASSERT_EQ(Badge()->element(), area);
  ASSERT_EQ(Badge()->issue_count(), 2);
  // The badge of a 300 x 80 box at (20, 200): (296, 256) 18 x 18.
  EXPECT_EQ(ContextMenu({300, 260}, Button::kRight),
            WebInputEventResult::kHandledApplication);
  env_.RunUntilIdle();
  ASSERT_EQ(host_.review_menus().size(), 1u);
  EXPECT_EQ(host_.review_menus()[0].x, 305);
  EXPECT_EQ(host_.review_menus()[0].y, 265);
  EXPECT_EQ(host_.review_menus()[0].text,
            String(u"A bad line.\nAnother bad one."));
  EXPECT_EQ(host_.review_menus()[0].corrected_text,
            String(u"A good line.\nAnother good one."));

  Badge()->EnsureOverlay(0, 0, nullptr);
  Badge()->ShowIndicatorMenu();
  env_.RunUntilIdle();
  EXPECT_EQ(host_.review_menus().size(), 1u);
}

// Presses reach the badge only through the event handler of a local root;
// context-menu requests find the local root's badge from any frame under
// it.
TEST_F(GrammarBadgeInputTest, LocalRootRules) {
  // A child frame in this process: the main frame's badge, which a press
  // handled by the child's own handler does not take.
  LocalFrame* child = page_.AddLocalChildFrame();
  child->SetBrowserInterfaceBroker(&broker_);
  EXPECT_NE(Press(kOnBadge, Button::kLeft, child),
            WebInputEventResult::kHandledApplication);
  env_.RunUntilIdle();
  EXPECT_FALSE(Spell().walkthrough_active());
  EXPECT_EQ(ContextMenu(kOnBadge, Button::kRight, child),
            WebInputEventResult::kHandledApplication);
  env_.RunUntilIdle();
  EXPECT_EQ(host_.review_menus().size(), 1u);
  EXPECT_EQ(PageEvents(child).CountOf("contextmenu"), 0);

  // A frame under a remote parent is a local root with a badge of its own.
  RemoteFrame* remote = page_.AddRemoteChildFrame();
  auto* inner = MakeGarbageCollected<LocalFrame>(page_.GetPage(), remote);
  inner->SetBrowserInterfaceBroker(&broker_);
  Element* inner_field =
      page_.AddContentEditable(u"A bad start.", {0, 0, 200, 30}, inner);
  page_.SetCaret(inner_field, 0);
  env_.FastForwardBy(base::Seconds(3));
  ASSERT_TRUE(Badge(inner));
  ASSERT_EQ(Badge(inner)->rect(), gfx::RectF(176, 6, 18, 18));
  EXPECT_EQ(Press({180, 10}, Button::kLeft, inner),
            WebInputEventResult::kHandledApplication);
  env_.RunUntilIdle();
  EXPECT_TRUE(Spell(inner).walkthrough_active());
  EXPECT_EQ(TextOffsetOf(*inner_field, inner->Selection().Start()), 2);
  EXPECT_EQ(PageEvents(inner).CountOf("mousedown"), 0);
  EXPECT_FALSE(host_.saw_bad_message());
}

}  // namespace
}  // namespace blink
