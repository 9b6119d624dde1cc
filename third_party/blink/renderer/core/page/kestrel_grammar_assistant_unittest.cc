// The grammar assistant from the browser's preferences to the badge: a
// sentence typed into a field is reviewed, its issues marked and counted
// on the badge, and the badge's menu and walk-through correct it.

#include <string>
#include <utility>
#include <vector>

#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "platform/browser/grammar/fake_grammar_checker.h"
#include "platform/browser/suggestion/fake_text_suggestion_host.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/public/common/input/web_mouse_event.h"
#include "third_party/blink/public/common/web_preferences/web_preferences.h"
#include "third_party/blink/public/mojom/webpreferences/web_preferences_mojom_serialization.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/events/page_event_record.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_backend_impl.h"
#include "third_party/blink/renderer/core/exported/web_view_impl.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/input/event_handler.h"
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/graphics/paint/paint_controller.h"
#include "third_party/blink/renderer/platform/graphics/paint_op.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"

namespace blink {
namespace {

using Button = WebPointerProperties::Button;
using kestrel_browser::FakeGrammarChecker;
using kestrel_browser::FakeTextSuggestionHost;
using Markers = std::vector<std::pair<int, int>>;

// "bad" spans 8 to 11 and "wrong" 24 to 29, ends excluded; the answers and markers below use these
// offsets.
constexpr char16_t kTyped[] = u"This is bad and this is wrong.";

// Builds an issue with exactly one suggestion. Offset 8 and length 3 cover the characters from 8
// up to but not including 11.
mojom::GrammarIssuePtr Issue(int32_t offset,
                             int32_t length,
                             const char16_t* suggestion) {
  auto issue = std::make_unique<mojom::GrammarIssue>();
  issue->offset = offset;
  issue->length = length;
  issue->suggestions.push_back(String(suggestion));
  return issue;
}

// Joins a page to a fake grammar checker and a fake suggestion host through one broker, so that a
// scenario can play both the user and the browser. The helpers read the results back as field
// text, marker offsets, caret and paint operations. The test itself must set the field before it
// uses them.
class GrammarAssistantScenarioTest : public testing::Test {
 protected:
  GrammarAssistantScenarioTest() {
    checker_.ServeOn(broker_);
    // Requests wait until the test answers them; otherwise the checking state could not be
    // observed.
    checker_.set_mode(FakeGrammarChecker::Mode::kByHand);
    host_.ServeOn(broker_);
    page_.MainFrame().SetBrowserInterfaceBroker(&broker_);
    // The way back from the host into the page: suggestions that the test applies through the host
    // reach the field by it.
    backend_ =
        MakeGarbageCollected<TextSuggestionBackendImpl>(page_.MainFrame());
    backend_->Bind(host_.BindBackend());
  }
  ~GrammarAssistantScenarioTest() override {
    // Runs while the page, the broker and the fakes are still alive, since members are destroyed
    // only after this body.
    ThreadHeap::Current().DestroyAllForTesting();
  }

  LocalFrame& Main() { return page_.MainFrame(); }
  // May be null, so ExpectBadge asserts it before use.
  KestrelGrammarIndicatorOverlay* Badge() {
    return Main().DomWindow()->GetSpellChecker().indicator();
  }
  String Text() { return PlainText(EphemeralRange::RangeOfContents(*field_)); }
  int Caret() { return TextOffsetOf(*field_, Main().Selection().Start()); }
  Markers GrammarMarkers() {
    Markers out;
    for (const auto& [node, marker] :
         page_.GetDocument().Markers().MarkersIntersectingRange(
             EphemeralRange::RangeOfContents(*field_),
             DocumentMarkerTypes::Grammar())) {
      // A marker's offsets count within its own text node. They are turned into offsets from the
      // field's start, so the expected pairs hold even if editing splits the text into several
      // nodes.
      out.emplace_back(
          TextOffsetOf(*field_,
                       Position(node.Get(), int(marker->StartOffset()))),
          TextOffsetOf(*field_,
                       Position(node.Get(), int(marker->EndOffset()))));
    }
    return out;
  }
  // The badge as the next frame of the page draws it.
  std::vector<PaintOp> BadgeDrawing() {
    // The display list is only current after a full lifecycle update, so this must come before it
    // is read.
    LocalFrameView& view = *Main().View();
    view.UpdateAllLifecyclePhases();
    std::vector<PaintOp> ops;
    for (const DisplayItem& item :
         view.GetPaintController().GetDisplayItemList()) {
      // Operations of every frame overlay are gathered, so a count of exactly two also shows that
      // no other overlay has drawn.
      if (item.type == DisplayItem::kFrameOverlay)
        ops.insert(ops.end(), item.ops.begin(), item.ops.end());
    }
    return ops;
  }
  // The badge's state, its circle's fill and what the drawing holds
  // over it, every operation with dark mode off.
  void ExpectBadge(int state,
                   int count,
                   const Color& fill,
                   PaintOp::Type foreground) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(Badge());
    EXPECT_EQ(Badge()->state(), state);
    EXPECT_EQ(Badge()->issue_count(), count);
    EXPECT_EQ(Badge()->element(), field_.Get());
    const std::vector<PaintOp> ops = BadgeDrawing();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].type, PaintOp::Type::kFillEllipse);
    EXPECT_EQ(ops[0].color, fill);
    // The field's box {20, 30, 300, 40} ends at 320 and 70. Taking off the side of 18 and the
    // inset of 6 gives x = 296 and y = 46.
    EXPECT_EQ(ops[0].rect, gfx::RectF(296, 46, 18, 18));
    EXPECT_EQ(ops[1].type, foreground);
    EXPECT_EQ(ops[1].color, Color::kWhite);
    if (foreground == PaintOp::Type::kDrawText) {
      // Holds for counts below ten only, as larger ones are drawn as "9+".
      EXPECT_EQ(ops[1].text, std::to_string(count));
      EXPECT_EQ(ops[1].font_weight, 700);
      // The digit's size is 0.6 of the badge's side: 0.6 * 18 = 10.8.
      EXPECT_FLOAT_EQ(ops[1].font_size, 10.8f);
    } else {
      EXPECT_EQ(ops[1].stroke_thickness, 2.0f);
    }
    for (const PaintOp& op : ops)
      EXPECT_FALSE(op.dark_mode);
  }
  WebInputEventResult OnBadge(WebInputEvent::Type type, Button button) {
    // One click and no modifiers. Any type other than a context menu is sent as a press.
    const WebMouseEvent event(type, kBadgeCentre, button, 1, 0);
    EventHandler& handler = Main().GetEventHandler();
    return type == WebInputEvent::Type::kContextMenu
               ? handler.SendContextMenuEvent(event)
               : handler.HandleMousePressEvent(event);
  }

  // The middle of the rectangle expected above: 296 + 9 and 46 + 9.
  static constexpr gfx::PointF kBadgeCentre{305, 55};

  // Declared first so that it is built before, and destroyed after, the members that post tasks to
  // it. The page likewise comes after the broker and the fakes it talks to.
  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  BrowserInterfaceBrokerProxy broker_;
  FakeGrammarChecker checker_;
  FakeTextSuggestionHost host_;
  PageBuilder page_;
  // These persistent handles keep the heap objects alive between steps; nothing on the stack
  // refers to them for long.
  Persistent<TextSuggestionBackendImpl> backend_;
  Persistent<Element> field_;
};

TEST_F(GrammarAssistantScenarioTest, TypedSentenceToCleanField) {
  // The browser's preferences turn the assistant and its badge on.
  web_pref::WebPreferences prefs;
  prefs.kestrel_grammar_assistant_enabled = true;
  prefs.kestrel_grammar_show_indicator = true;
  // The preferences are written to bytes and read back, so a field lost in serialization would
  // leave the assistant off and fail the settings checks below.
  const std::vector<uint8_t> bytes = mojom::WebPreferencesWriter::Write(prefs);
  const std::optional<web_pref::WebPreferences> received =
      mojom::WebPreferencesReader::Read(bytes);
  ASSERT_TRUE(received);
  WebViewImpl view(&page_.GetPage());
  view.SetWebPreferences(*received);
  ASSERT_TRUE(
      page_.GetPage().GetSettings().GetKestrelGrammarAssistantEnabled());
  ASSERT_TRUE(page_.GetPage().GetSettings().GetKestrelGrammarShowIndicator());

  // The user types a sentence with two errors.
  field_ = page_.AddContentEditable(u"", {20, 30, 300, 40});
  // Typing goes to the selection, so the empty field needs the caret before the first key.
  page_.SetCaret(field_, 0);
  ASSERT_TRUE(page_.Type(u"This is bad"));
  ASSERT_TRUE(page_.Type(u" and this is wrong."));
  ASSERT_EQ(Text(), String(kTyped));

  // The review timers send the sentence; the badge turns while it waits.
  env_.FastForwardBy(base::Seconds(3));
  // The sentence was typed in two parts, yet only one request is waiting and it holds the whole
  // text.
  ASSERT_EQ(checker_.pending_count(), 1u);
  EXPECT_EQ(checker_.pending_text(0), String(kTyped));
  // State 1 is checking: a grey circle with a white arc and no count.
  ExpectBadge(1, 0, Color::FromRGB(158, 158, 158), PaintOp::Type::kStrokePath);

  // The answers become markers and a red "2".
  Vector<mojom::GrammarIssuePtr> issues;
  // Each issue becomes a marker from its offset to offset plus length: 8 to 11, and 24 to 24 + 5 =
  // 29.
  issues.push_back(Issue(8, 3, u"good"));
  issues.push_back(Issue(24, 5, u"right"));
  ASSERT_TRUE(checker_.Answer(0, true, std::move(issues)));
  // The answer arrives as a posted task, so the markers exist only after this.
  env_.RunUntilIdle();
  EXPECT_EQ(GrammarMarkers(), (Markers{{8, 11}, {24, 29}}));
  ExpectBadge(3, 2, Color::FromRGB(198, 40, 40), PaintOp::Type::kDrawText);

  // A context menu on the badge sends the field's text and its correction.
  EXPECT_EQ(OnBadge(WebInputEvent::Type::kContextMenu, Button::kRight),
            WebInputEventResult::kHandledApplication);
  env_.RunUntilIdle();
  ASSERT_EQ(host_.review_menus().size(), 1u);
  EXPECT_EQ(host_.review_menus()[0].x, 305);
  EXPECT_EQ(host_.review_menus()[0].y, 55);
  EXPECT_EQ(host_.review_menus()[0].text, String(kTyped));
  // Both suggestions are applied in this text, while the field itself still holds both errors.
  EXPECT_EQ(host_.review_menus()[0].corrected_text,
            String(u"This is good and this is right."));
  // The badge used up the event, so the page's own listeners saw no context menu.
  EXPECT_EQ(PageEventRecord::From(page_.GetDocument()).CountOf("contextmenu"),
            0);

  // A press walks to the first issue; the browser's timer opens its menu.
  EXPECT_EQ(OnBadge(WebInputEvent::Type::kMouseDown, Button::kLeft),
            WebInputEventResult::kHandledApplication);
  env_.RunUntilIdle();
  // At this point only the timer has been asked for and the caret moved to the start of "bad"; the
  // menu follows once the host's delay has passed.
  EXPECT_EQ(host_.timer_requests(), 1);
  EXPECT_EQ(Caret(), 8);
  env_.FastForwardBy(FakeTextSuggestionHost::kMenuTimerDelay);
  ASSERT_EQ(host_.menus().size(), 1u);
  EXPECT_EQ(host_.menus()[0].marked_text, String(u"bad"));
  ASSERT_EQ(host_.menus()[0].suggestions.size(), 1u);
  EXPECT_EQ(host_.menus()[0].suggestions[0].suggestion, String(u"good"));
  EXPECT_TRUE(host_.menus()[0].suggestions[0].is_grammar_issue);

  // Applying it reconciles the answer already held: no new request, one
  // issue left, and the walk moves on to it.
  ASSERT_TRUE(host_.ApplySpellCheckSuggestion(String(u"good")));
  env_.FastForwardBy(base::Seconds(3));
  EXPECT_EQ(Text(), String(u"This is good and this is wrong."));
  // texts() counts every request so far. It stays at one, so the correction was settled from the
  // first answer.
  EXPECT_EQ(checker_.texts().size(), 1u);
  EXPECT_EQ(checker_.pending_count(), 0u);
  // "good" is one character longer than "bad", so the second issue moves from 24 to 25 and from 29
  // to 30.
  EXPECT_EQ(GrammarMarkers(), (Markers{{25, 30}}));
  ExpectBadge(3, 1, Color::FromRGB(198, 40, 40), PaintOp::Type::kDrawText);
  EXPECT_EQ(Caret(), 25);
  // The second menu opened without another press on the badge.
  ASSERT_EQ(host_.menus().size(), 2u);
  EXPECT_EQ(host_.menus()[1].marked_text, String(u"wrong"));
  EXPECT_TRUE(host_.menus()[1].suggestions[0].is_grammar_issue);

  // Applying the second leaves the field clean: the green check.
  ASSERT_TRUE(host_.ApplySpellCheckSuggestion(String(u"right")));
  env_.FastForwardBy(base::Seconds(3));
  EXPECT_EQ(Text(), String(u"This is good and this is right."));
  EXPECT_EQ(checker_.texts().size(), 1u);
  EXPECT_EQ(GrammarMarkers(), Markers());
  // State 2 is clean: the count is back to zero and the tick is stroked where the digit was.
  ExpectBadge(2, 0, Color::FromRGB(46, 125, 50), PaintOp::Type::kStrokePath);
  // Read at the end to cover the whole scenario: the press on the badge never reached the page as
  // a mousedown.
  EXPECT_EQ(PageEventRecord::From(page_.GetDocument()).CountOf("mousedown"), 0);
  EXPECT_FALSE(host_.saw_bad_message());
}

}  // namespace
}  // namespace blink
