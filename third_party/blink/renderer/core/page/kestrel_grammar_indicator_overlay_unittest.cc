/*
 * Tests the grammar badge in two ways: some tests call EnsureOverlay on a badge the fixture makes
 * itself, while others place a caret, let mock time pass and inspect the badge the spell checker
 * holds. A fake checker flags each "bad", so the field's text decides between states 2 and 3.
 * Painting is checked through the operations a PaintController records, and repaints through
 * counters on the page's client and the frame view. Timers run on the mock clock, so a test has to
 * move time forward before a poll or a spinner tick can happen.
 */
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "platform/browser/grammar/fake_grammar_checker.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/frame/frame_overlay.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/frame/remote_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/html/forms/text_control_element.h"
#include "third_party/blink/renderer/core/layout/layout_view.h"
#include "third_party/blink/renderer/core/page/page.h"
#include "third_party/blink/renderer/core/style/computed_style.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/graphics/graphics_context.h"
#include "third_party/blink/renderer/platform/graphics/paint/paint_controller.h"

namespace blink {
namespace {

using base::Milliseconds;
using base::Seconds;

// The circle colours of states 1, 2 and 3, in this order.
constexpr Color kGrey = Color::FromRGB(158, 158, 158);
constexpr Color kGreen = Color::FromRGB(46, 125, 50);
constexpr Color kRed = Color::FromRGB(198, 40, 40);

// Every "bad" is an issue.
Vector<mojom::GrammarIssuePtr> FlagBad(const String& text) {
  Vector<mojom::GrammarIssuePtr> issues;
  // The search resumes one character after the last match, so no match is reported twice. "This is
  // bad text." gives one issue with offset 8 and length 3; a text without a match gives an empty
  // list, which leads to state 2.
  for (size_t at = text.Find(u"bad"); at != kNotFound;
       at = text.Find(u"bad", at + 1)) {
    auto issue = std::make_unique<mojom::GrammarIssue>();
    issue->offset = static_cast<int32_t>(at);
    issue->length = 3;
    issue->suggestions.push_back(String("good"));
    issues.push_back(std::move(issue));
  }
  return issues;
}

// Holds the page, the fake checker and a badge of its own. That badge is separate from
// Spell().indicator(): tests that need the checker or the walk-through have to use the spell
// checker's badge, which comes from placing a caret and letting time pass.
class GrammarBadgeTest : public testing::Test {
 protected:
  GrammarBadgeTest() {
    Settings& settings = page_.GetPage().GetSettings();
    settings.SetKestrelGrammarAssistantEnabled(true);
    settings.SetKestrelGrammarShowIndicator(true);
    checker_.ServeOn(broker_);
    checker_.set_rule(base::BindRepeating(&FlagBad));
    page_.MainFrame().SetBrowserInterfaceBroker(&broker_);
    badge_ =
        MakeGarbageCollected<KestrelGrammarIndicatorOverlay>(page_.MainFrame());
  }
  ~GrammarBadgeTest() override { ThreadHeap::Current().DestroyAllForTesting(); }

  Element* Field(const gfx::Rect& box, LocalFrame* frame = nullptr) {
    return page_.AddContentEditable(u"Some text.", box, frame);
  }
  // The count runs on for the life of the page, so tests compare it with an earlier reading unless
  // they start from a fresh fixture, where it is 0.
  int Schedules() {
    return page_.GetPage().GetDidiveClient().schedule_animation_count();
  }
  // Without a frame this is the main frame's spell checker. A field in a local child frame is
  // still shown by the main frame's badge, so the frame passed here matters.
  SpellChecker& Spell(LocalFrame* frame = nullptr) {
    return (frame ? frame : &page_.MainFrame())->DomWindow()->GetSpellChecker();
  }
  // The badge creates its timers when first needed, so a null timer counts as inactive.
  static bool Active(const KestrelGrammarIndicatorOverlay::Timer* timer) {
    return timer && timer->Value().IsActive();
  }
  // Paints the badge's overlay once, invalidated first unless told not
  // to, and returns the operations recorded.
  std::vector<PaintOp> Record(bool invalidate = true) {
    if (!badge_->frame_overlay())
      return {};
    // Invalidating makes the next paint record again; otherwise the paint controller may reuse the
    // drawing it already has.
    if (invalidate)
      badge_->frame_overlay()->UpdatePrePaint();
    GraphicsContext context(paint_controller_);
    badge_->frame_overlay()->Paint(context);
    paint_controller_.CommitNewDisplayItems();
    std::vector<PaintOp> ops;
    for (const DisplayItem& item : paint_controller_.GetDisplayItemList()) {
      // Cached items carry operations of an earlier paint. Skipping them means the result holds
      // what this paint recorded, and is empty if the drawing was reused.
      if (!item.cached)
        ops.insert(ops.end(), item.ops.begin(), item.ops.end());
    }
    return ops;
  }
  // Moves the mock clock to the next time whose fraction of a second is
  // `fraction_us` microseconds.
  void AlignClock(int64_t fraction_us) {
    int64_t now = (base::TimeTicks::Now() - base::TimeTicks()).InMicroseconds();
    // Adding a second before the last modulo keeps the step from being negative. With the clock at
    // fraction 900000 and a target of 250000, the step is 350000, which lands on 250000 of the
    // next second. A clock already on the target does not move.
    int64_t delta = ((fraction_us - now % 1000000) + 1000000) % 1000000;
    env_.AdvanceClock(base::Microseconds(delta));
  }

  // Declared first, so the mock clock exists before the other members are built and goes away
  // after them. The broker and the checker likewise outlive the page that uses them.
  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  BrowserInterfaceBrokerProxy broker_;
  kestrel_browser::FakeGrammarChecker checker_;
  PageBuilder page_;
  Persistent<KestrelGrammarIndicatorOverlay> badge_;
  PaintController paint_controller_;
};

// One field box and device pixel ratio with the badge rectangle they should give; an empty
// rectangle means there is no badge to show.
struct RectCase {
  const char* name;
  gfx::Rect box;
  float ratio;
  gfx::RectF expected;
};

// At ratio 1 the badge is 18 wide and ends 6 short of the field's right and bottom edges: 20 + 300
// - 6 - 18 = 296 and 30 + 40 - 6 - 18 = 46. Both lengths grow with the ratio, which is held
// between 1 and 4.
TEST_F(GrammarBadgeTest, RectangleFollowsTheBoxAndTheRatio) {
  // At ratio 2 the side is 36 and the margin 12, so the top would be 70 - 12 - 36 = 22; it is held
  // at the field's top, 30. The 10x10 field shrinks the badge to 10 and holds it at the field's
  // own corner. Ratio 6 acts as 4: side 72, margin 24, left edge 320 - 24 - 72 = 224. The last box
  // starts at x 900, past the 800 wide view.
  const RectCase kCases[] = {
      {"300x40 at 1", {20, 30, 300, 40}, 1, {296, 46, 18, 18}},
      {"300x40 at 2", {20, 30, 300, 40}, 2, {272, 30, 36, 36}},
      {"10x10", {20, 30, 10, 10}, 1, {20, 30, 10, 10}},
      {"width 0", {20, 30, 0, 40}, 1, {}},
      {"ratio 0.5 counts as 1", {20, 30, 300, 40}, 0.5f, {296, 46, 18, 18}},
      {"ratio 6 counts as 4", {20, 30, 300, 100}, 6, {224, 34, 72, 72}},
      {"just below 1",
       {20, 30, 300, 40},
       std::nextafter(1.0f, 0.0f),
       {296, 46, 18, 18}},
      {"outside the viewport", {900, 30, 300, 40}, 1, {}},
  };
  for (const RectCase& c : kCases) {
    SCOPED_TRACE(c.name);
    page_.SetDevicePixelRatio(c.ratio);
    Element* field = Field(c.box);
    badge_->EnsureOverlay(3, 1, field);
    EXPECT_EQ(badge_->ComputeIndicatorRect(), c.expected);
    EXPECT_EQ(badge_->rect(), c.expected);
  }
}

// The badge covers x from 296 up to but not including 314, and y from 46 up to but not including
// 64. The points 313.9 and 314 lie on either side of that limit. Once hidden, the badge takes no
// hits even where it used to be.
TEST_F(GrammarBadgeTest, HitTestTakesTheLeftAndTopEdgesOnly) {
  badge_->EnsureOverlay(2, 0, Field({20, 30, 300, 40}));
  ASSERT_EQ(badge_->rect(), gfx::RectF(296, 46, 18, 18));
  EXPECT_TRUE(badge_->IndicatorHitTest({296, 46}));
  EXPECT_TRUE(badge_->IndicatorHitTest({313.9f, 63.9f}));
  EXPECT_FALSE(badge_->IndicatorHitTest({314, 50}));
  EXPECT_FALSE(badge_->IndicatorHitTest({300, 64}));
  EXPECT_FALSE(badge_->IndicatorHitTest({295.9f, 50}));
  badge_->HideIndicator();
  EXPECT_FALSE(badge_->IndicatorHitTest({300, 50}));
}

TEST_F(GrammarBadgeTest, AHitStartsTheWalkThroughAMissDoesNot) {
  Element* field = page_.AddContentEditable(u"This is bad text.",
                                            gfx::Rect(20, 30, 300, 40));
  // The caret at the end: the whole text is reviewed.
  page_.SetCaret(field, 17);
  // Three mock seconds are enough here for the text to be checked and the one "bad" to bring the
  // badge to state 3. Without that wait there would be no badge to hit.
  env_.FastForwardBy(Seconds(3));
  KestrelGrammarIndicatorOverlay* badge = Spell().indicator();
  ASSERT_TRUE(badge);
  ASSERT_EQ(badge->state(), 3);
  ASSERT_EQ(badge->rect(), gfx::RectF(296, 46, 18, 18));
  // The miss comes first, because a hit would start the walk-through and hide whether the miss had
  // done so too.
  EXPECT_FALSE(badge->IndicatorHitTest({314, 50}));
  EXPECT_FALSE(Spell().walkthrough_active());
  EXPECT_TRUE(badge->IndicatorHitTest({296, 46}));
  EXPECT_TRUE(Spell().walkthrough_active());
}

TEST_F(GrammarBadgeTest, AHitOnAChildFramesFieldWalksInThatFrame) {
  // The main frame's badge; the child frame's spell checker walks.
  LocalFrame* child = page_.AddLocalChildFrame();
  child->SetBrowserInterfaceBroker(&broker_);
  // The offset moves the field into the root's coordinates: the badge's left is 100 + 10 + 300 - 6
  // - 18 = 386 and its top is 50 + 10 + 40 - 6 - 18 = 76. The hit below uses exactly that corner.
  child->SetOffsetInParent({100, 50});
  Element* inner = page_.AddContentEditable(u"This is bad text.",
                                            gfx::Rect(10, 10, 300, 40), child);
  page_.SetCaret(inner, 17);
  env_.FastForwardBy(Seconds(3));
  KestrelGrammarIndicatorOverlay* badge = Spell().indicator();
  ASSERT_TRUE(badge);
  ASSERT_EQ(badge->element(), inner);
  ASSERT_EQ(badge->state(), 3);
  EXPECT_FALSE(Spell(child).walkthrough_active());
  EXPECT_TRUE(badge->IndicatorHitTest({386, 76}));
  EXPECT_TRUE(Spell(child).walkthrough_active());
  EXPECT_FALSE(Spell().walkthrough_active());
}

TEST_F(GrammarBadgeTest, CheckingDrawsATurningArc) {
  badge_->EnsureOverlay(1, 0, Field({20, 30, 300, 40}));
  // The arc's angle comes from the clock's fraction of a second, one full turn per second. Fixing
  // the fraction at a quarter makes the start angle a quarter turn, 1.5707964.
  AlignClock(250000);
  std::vector<PaintOp> ops = Record();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].type, PaintOp::Type::kFillEllipse);
  EXPECT_EQ(ops[0].color, kGrey);
  EXPECT_EQ(ops[0].rect, gfx::RectF(296, 46, 18, 18));
  ASSERT_EQ(ops[1].type, PaintOp::Type::kStrokePath);
  EXPECT_EQ(ops[1].color, Color::kWhite);
  EXPECT_EQ(ops[1].stroke_thickness, 2.0f);
  ASSERT_EQ(ops[1].path.Elements().size(), 1u);
  const Path::Element& arc = ops[1].path.Elements()[0];
  EXPECT_EQ(arc.type, Path::ElementType::kArc);
  EXPECT_EQ(arc.point, gfx::PointF(305, 55));
  // The radius is 0.3 of the badge's side: 0.3 * 18 = 5.4.
  EXPECT_FLOAT_EQ(arc.radius_x, 5.4f);
  EXPECT_FLOAT_EQ(arc.radius_y, 5.4f);
  EXPECT_FLOAT_EQ(arc.start_angle, 1.5707964f);
  // The arc spans three quarters of a circle, 4.712389 radians, leaving a gap that makes the
  // turning visible.
  EXPECT_FLOAT_EQ(arc.end_angle, 1.5707964f + 4.712389f);
  for (const PaintOp& op : ops)
    EXPECT_FALSE(op.dark_mode);
  // A quarter of a second later the arc has turned a quarter.
  env_.AdvanceClock(Milliseconds(250));
  ops = Record();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_FLOAT_EQ(ops[1].path.Elements()[0].start_angle, 3.1415927f);
}

TEST_F(GrammarBadgeTest, CleanDrawsACheckMarkAtAnyRatio) {
  for (float ratio : {1.0f, 2.0f}) {
    SCOPED_TRACE(ratio);
    page_.SetDevicePixelRatio(ratio);
    badge_->EnsureOverlay(2, 0, Field({0, 0, 300, 100}));
    std::vector<PaintOp> ops = Record();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].color, kGreen);
    // The side grows with the ratio, 18 and then 36, and the mark's points grow with it, but the
    // stroke stays 2 thick at both ratios.
    const float s = 18 * ratio;
    const float cx = ops[0].rect.x() + s / 2;
    const float cy = ops[0].rect.y() + s / 2;
    EXPECT_EQ(ops[0].rect.width(), s);
    EXPECT_EQ(ops[1].stroke_thickness, 2.0f);
    EXPECT_EQ(ops[1].color, Color::kWhite);
    const std::vector<Path::Element>& e = ops[1].path.Elements();
    ASSERT_EQ(e.size(), 3u);
    // At ratio 1 this is 3.96, so the mark runs from 3.96 left of the centre, through a low point
    // 0.99 left and 3.168 down, to an end 3.96 right and 3.168 up.
    const float l = 0.22f * s;
    EXPECT_EQ(e[0].type, Path::ElementType::kMoveTo);
    EXPECT_EQ(e[0].point, gfx::PointF(cx - l, cy));
    EXPECT_EQ(e[1].type, Path::ElementType::kLineTo);
    EXPECT_EQ(e[1].point, gfx::PointF(cx - 0.25f * l, cy + 0.8f * l));
    EXPECT_EQ(e[2].point, gfx::PointF(cx + l, cy - 0.8f * l));
    for (const PaintOp& op : ops) {
      EXPECT_FALSE(op.dark_mode);
      EXPECT_EQ(op.dark_mode_role, DarkModeFilter::ElementRole::kBackground);
    }
  }
}

TEST_F(GrammarBadgeTest, IssuesDrawTheCountInTheFieldsFont) {
  // The badge takes the family from this font but not its size or weight: 13 gives way to 0.6 of
  // the badge's side, 0.6 * 18 = 10.8, and the weight is 700.
  FontDescription field_font;
  field_font.SetFamily("Serif Text");
  field_font.SetComputedSize(13);
  Element* field = Field({20, 30, 300, 40});
  field->SetComputedStyle(MakeGarbageCollected<ComputedStyle>(
      field_font, MakeGarbageCollected<FontSelector>()));
  const struct {
    int count;
    const char* text;
  } kCases[] = {{1, "1"},   {7, "7"},   {9, "9"},
                {10, "9+"}, {57, "9+"}, {1000, "9+"}};
  // Counts up to 9 are drawn as they are and larger ones as "9+", which keeps the text at two
  // characters at most; 9 and 10 test the limit.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.count);
    badge_->EnsureOverlay(3, c.count, field);
    std::vector<PaintOp> ops = Record();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].color, kRed);
    const PaintOp& text = ops[1];
    ASSERT_EQ(text.type, PaintOp::Type::kDrawText);
    EXPECT_EQ(text.text, c.text);
    EXPECT_EQ(text.font_family, "Serif Text");
    EXPECT_FLOAT_EQ(text.font_size, 10.8f);
    EXPECT_EQ(text.font_weight, 700);
    EXPECT_EQ(text.color, Color::kWhite);
    EXPECT_FALSE(text.dark_mode);
    // DejaVu Sans Bold at 10.8 px: ascent 10, descent 3; digits advance
    // 1425/2048 em, "+" 1716/2048 em.
    float width = std::string(c.text) == "9+" ? (1425 + 1716) * 10.8f / 2048
                                              : 1425 * 10.8f / 2048;
    // The text is centred on x 305. "7" is about 7.51 wide and starts near 301.24; "9+" is about
    // 16.56 wide and starts near 296.72.
    EXPECT_FLOAT_EQ(text.origin.x(), 305 - width / 2);
    // The baseline sits below the centre by half of ascent less descent, (10 - 3) / 2 = 3.5, which
    // centres the line's height on y 55.
    EXPECT_FLOAT_EQ(text.origin.y(), 55 + 3.5f);
  }
}

TEST_F(GrammarBadgeTest, IssuesWithoutTextWhenNothingToShowOrFontsLoad) {
  Element* field = Field({20, 30, 300, 40});
  // No style: the default font, still bold at 0.6 of the side.
  badge_->EnsureOverlay(3, 2, field);
  std::vector<PaintOp> ops = Record();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].font_family, "");
  EXPECT_EQ(ops[1].font_weight, 700);
  // A count of 0 shows the red circle alone.
  badge_->EnsureOverlay(3, 0, field);
  ops = Record();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].color, kRed);
  // A web font still loading: no text yet.
  auto* selector = MakeGarbageCollected<FontSelector>();
  selector->SetWebFontLoading(true);
  field->SetComputedStyle(
      MakeGarbageCollected<ComputedStyle>(FontDescription(), selector));
  badge_->EnsureOverlay(3, 4, field);
  ops = Record();
  ASSERT_EQ(ops.size(), 1u);
  // No new EnsureOverlay call follows, so the second operation shows that each recorded paint asks
  // again whether the fonts are ready.
  selector->SetWebFontLoading(false);
  EXPECT_EQ(Record().size(), 2u);
}

TEST_F(GrammarBadgeTest, APaintWithoutInvalidationReusesTheDrawing) {
  badge_->EnsureOverlay(2, 0, Field({20, 30, 300, 40}));
  GraphicsContext first(paint_controller_);
  // The first paint is invalidated and records two operations, the circle and the check mark. The
  // second one below skips this step, and that is the only difference between them.
  badge_->frame_overlay()->UpdatePrePaint();
  badge_->frame_overlay()->Paint(first);
  paint_controller_.CommitNewDisplayItems();
  EXPECT_EQ(first.recorded_op_count(), 2u);
  const std::string dump = paint_controller_.DumpDisplayList();

  GraphicsContext second(paint_controller_);
  badge_->frame_overlay()->Paint(second);
  paint_controller_.CommitNewDisplayItems();
  EXPECT_EQ(second.recorded_op_count(), 0u);
  ASSERT_EQ(paint_controller_.GetDisplayItemList().size(), 1u);
  EXPECT_EQ(paint_controller_.NumCachedItems(), 1u);
  EXPECT_EQ(paint_controller_.GetDisplayItemList()[0].type,
            DisplayItem::kFrameOverlay);
  // The display item covers the whole 800x600 view and not just the badge's 18x18 rectangle.
  EXPECT_EQ(paint_controller_.GetDisplayItemList()[0].visual_rect,
            gfx::Rect(0, 0, 800, 600));
  // The second dump differs from the first by " cached" at the end of its first line; the lines
  // with the operations stay as they were.
  EXPECT_EQ(paint_controller_.DumpDisplayList(),
            dump.substr(0, dump.find('\n')) + " cached" +
                dump.substr(dump.find('\n')));
}

TEST_F(GrammarBadgeTest, DumpedOperationsReadBack) {
  Element* field = Field({20, 30, 300, 40});
  FontDescription font;
  // Quotes, a backslash and spaces in the family name check that the writer escapes them and the
  // parser undoes it. The name reaches the dump in state 3, where the text is drawn.
  font.SetFamily("A \"quoted\" \\ family");
  field->SetComputedStyle(MakeGarbageCollected<ComputedStyle>(font, nullptr));
  for (int state : {1, 2, 3}) {
    SCOPED_TRACE(state);
    badge_->EnsureOverlay(state, 12, field);
    for (const PaintOp& op : Record()) {
      std::string line = PaintOpToString(op);
      PaintOp back;
      ASSERT_TRUE(ParsePaintOpLine(line, back)) << line;
      EXPECT_EQ(PaintOpToString(back), line);
    }
  }
  PaintOp op;
  // Each line breaks one rule: no operation at all, missing fields, three numbers for a rectangle,
  // a value that is not a number, a colour part above 255, an extra field, a quote that does not
  // pair up, and a path entry the parser does not accept.
  for (const char* bad :
       {"", "fill-oval", "fill-oval rect=1,2,3 color=1,2,3,4",
        "fill-oval rect=1,2,3,nan color=1,2,3,4 dark-mode=off role=svg",
        "fill-oval rect=1,2,3,4 color=1,2,3,256 dark-mode=off role=svg",
        "fill-oval rect=1,2,3,4 color=1,2,3,4 dark-mode=off role=svg x=1",
        "draw-text text=\"open family=\"\" size=1 weight=1 origin=0,0 "
        "color=1,2,3,4 dark-mode=off role=svg",
        "stroke-path thickness=2 path=Q:1,2 color=1,2,3,4 dark-mode=on "
        "role=svg"}) {
    EXPECT_FALSE(ParsePaintOpLine(bad, op)) << bad;
  }
}

TEST_F(GrammarBadgeTest, RepaintsOnlyOnVisibleChanges) {
  Element* field = Field({20, 30, 300, 40});
  Element* other = Field({20, 200, 300, 40});
  LayoutView& layout_view = *page_.GetDocument().GetLayoutView();
  badge_->EnsureOverlay(3, 2, field);
  EXPECT_EQ(Schedules(), 1);
  EXPECT_EQ(layout_view.full_paint_invalidation_count(), 1);
  EXPECT_EQ(layout_view.last_paint_invalidation_reason(),
            PaintInvalidationReason::kOverlay);
  EXPECT_EQ(page_.GetPage().GetDidiveClient().last_view(),
            page_.MainFrame().View());
  EXPECT_EQ(page_.GetPage().GetDidiveClient().last_delay(), base::TimeDelta());
  EXPECT_FALSE(page_.GetPage().GetDidiveClient().last_urgent());
  // The same state, count and element again change nothing on screen, so no repaint is asked for.
  // The next call changes just the element and does cost one.
  badge_->EnsureOverlay(3, 2, field);
  EXPECT_EQ(Schedules(), 1);
  badge_->EnsureOverlay(3, 2, other);
  EXPECT_EQ(Schedules(), 2);

  // A clean second with the field unchanged.
  badge_->EnsureOverlay(2, 0, other);
  EXPECT_EQ(Schedules(), 3);
  env_.FastForwardBy(Seconds(1));
  EXPECT_EQ(Schedules(), 3);
  // Scrolling moves the badge: one repaint at the next poll.
  page_.SetScrollOffset({0, 10});
  env_.FastForwardBy(Milliseconds(200));
  EXPECT_EQ(Schedules(), 4);
  EXPECT_EQ(badge_->rect(), gfx::RectF(296, 206, 18, 18));
  env_.FastForwardBy(Seconds(1));
  EXPECT_EQ(Schedules(), 4);
}

TEST_F(GrammarBadgeTest, TheSpinnerTurnsOnlyWhileChecking) {
  Element* field = Field({20, 30, 300, 40});
  badge_->EnsureOverlay(2, 0, field);
  EXPECT_FALSE(Active(badge_->spin_timer()));
  ASSERT_TRUE(Active(badge_->rect_sync_timer()));
  EXPECT_EQ(badge_->rect_sync_timer()->Value().RepeatInterval(),
            Milliseconds(200));
  const int start = Schedules();
  badge_->EnsureOverlay(1, 0, field);
  ASSERT_TRUE(Active(badge_->spin_timer()));
  EXPECT_EQ(badge_->spin_timer()->Value().RepeatInterval(), Milliseconds(33));
  // In 1000 ms a 33 ms timer fires 30 times, the last at 990 ms. The poll also runs but adds no
  // repaint, as the field stays put.
  env_.FastForwardBy(Seconds(1));
  // The state change and a repaint every 33 ms.
  EXPECT_EQ(Schedules() - start, 1 + 30);
  // Checking again leaves the running spinner alone, and the poll runs on
  // from when the overlay came.
  env_.FastForwardBy(Milliseconds(10));
  badge_->EnsureOverlay(1, 0, Field({20, 200, 300, 40}));
  // At 1010 ms the last tick was at 990, 20 ms ago, so 13 ms are left. A restarted timer would
  // show 33, and restarting on each update could hold the arc still.
  EXPECT_EQ(badge_->spin_timer()->Value().NextFireInterval(),
            Milliseconds(33 - (1010 % 33)));
  // The last poll was at 1000 ms, so 190 ms remain of its 200.
  EXPECT_EQ(badge_->rect_sync_timer()->Value().NextFireInterval(),
            Milliseconds(200 - 10));
  // Leaving state 1 has to stop the spinner, or it would keep asking for repaints with nothing
  // turning. The poll goes on, since the badge must still follow its field.
  badge_->EnsureOverlay(3, 1, field);
  EXPECT_FALSE(Active(badge_->spin_timer()));
  const int after = Schedules();
  env_.FastForwardBy(Seconds(1));
  EXPECT_EQ(Schedules(), after);
  EXPECT_TRUE(Active(badge_->rect_sync_timer()));
}

TEST_F(GrammarBadgeTest, LifecycleFollowsTheFieldAndPaintsTheBadge) {
  Element* field = Field({20, 30, 300, 40});
  page_.SetCaret(field, 0);
  env_.FastForwardBy(Seconds(3));
  KestrelGrammarIndicatorOverlay* badge = Spell().indicator();
  ASSERT_TRUE(badge && badge->frame_overlay());
  ASSERT_EQ(badge->state(), 2);
  LocalFrameView& view = *page_.MainFrame().View();
  // Putting the overlay on the view repaints it once. The counter is the view's own and separate
  // from the scheduled animations.
  EXPECT_EQ(view.overlay_repaint_count(), 1);

  view.UpdateAllLifecyclePhases();
  PaintController& paint = view.GetPaintController();
  ASSERT_EQ(paint.GetDisplayItemList().size(), 1u);
  EXPECT_EQ(paint.GetDisplayItemList()[0].ops[0].color, kGreen);
  EXPECT_EQ(page_.GetPage().GetValidationMessageClient().paint_count(), 1);

  // The lifecycle update notices a move before the poll does.
  const int schedules = Schedules();
  // The clock stands still from here to the second update, so the poll cannot run and the one new
  // schedule must come from the lifecycle update. The badge's top goes from 46 to 26; the second
  // update finds the same rectangle and asks for nothing.
  page_.SetScrollOffset({0, 20});
  view.UpdateAllLifecyclePhases();
  EXPECT_EQ(Schedules(), schedules + 1);
  EXPECT_EQ(paint.GetDisplayItemList()[0].ops[0].rect,
            gfx::RectF(296, 26, 18, 18));
  view.UpdateAllLifecyclePhases();
  EXPECT_EQ(Schedules(), schedules + 1);
  // While checking, every lifecycle update asks for the next frame.
  checker_.set_mode(kestrel_browser::FakeGrammarChecker::Mode::kNever);
  page_.SetCaret(field, 4);
  page_.Type(u" bad");
  env_.FastForwardBy(Seconds(3));
  ASSERT_EQ(badge->state(), 1);
  // Mock time does not advance between this reading and the next, so spinner ticks cannot add to
  // the two schedules expected.
  const int checking = Schedules();
  view.UpdateAllLifecyclePhases();
  view.UpdateAllLifecyclePhases();
  EXPECT_EQ(Schedules(), checking + 2);
}

TEST_F(GrammarBadgeTest, RemovingTheFieldHidesTheBadge) {
  Element* field = Field({20, 30, 300, 40});
  Element* other = Field({20, 200, 300, 40});
  page_.SetCaret(field, 0);
  env_.FastForwardBy(Seconds(3));
  checker_.set_mode(kestrel_browser::FakeGrammarChecker::Mode::kNever);
  page_.SetCaret(field, 4);
  page_.Type(u" bad");
  env_.FastForwardBy(Seconds(3));
  KestrelGrammarIndicatorOverlay* badge = Spell().indicator();
  ASSERT_EQ(badge->state(), 1);
  ASSERT_TRUE(Active(badge->spin_timer()));
  const int repaints = page_.MainFrame().View()->overlay_repaint_count();

  // Removing an unrelated field must leave the badge alone; the spinner and overlay belong to the
  // field under review.
  page_.RemoveElement(other);
  EXPECT_EQ(badge->state(), 1);
  EXPECT_TRUE(badge->frame_overlay());

  page_.RemoveElement(field);
  EXPECT_EQ(badge->state(), 0);
  EXPECT_EQ(badge->element(), nullptr);
  EXPECT_FALSE(badge->frame_overlay());
  EXPECT_EQ(badge->rect(), gfx::RectF());
  EXPECT_FALSE(Active(badge->spin_timer()));
  EXPECT_FALSE(Active(badge->rect_sync_timer()));
  // Taking the overlay off the view repaints it once more, which clears the badge from the screen.
  EXPECT_EQ(page_.MainFrame().View()->overlay_repaint_count(), repaints + 1);
}

TEST_F(GrammarBadgeTest, RemovingAnAncestorOfTheFieldHidesTheBadge) {
  Element* box = page_.GetDocument().CreateElement("div");
  page_.GetDocument().body()->AppendChild(box);
  Element* field = Field({20, 30, 300, 40});
  // Appending moves the field under the box before a badge exists. Removing the box later never
  // names the field itself, so the removal has to be recognised for a descendant.
  box->AppendChild(field);
  page_.SetCaret(field, 0);
  env_.FastForwardBy(Seconds(3));
  ASSERT_EQ(Spell().indicator()->state(), 2);
  page_.RemoveElement(box);
  EXPECT_EQ(Spell().indicator()->state(), 0);
}

TEST_F(GrammarBadgeTest, BlurringATextInputHidesATextAreasBadge) {
  HTMLTextAreaElement* area =
      page_.AddTextArea(u"A bad area text.", gfx::Rect(0, 0, 400, 80));
  HTMLInputElement* input =
      page_.AddTextInput(u"Short", gfx::Rect(0, 500, 200, 16));
  page_.SetCaret(area, 0);
  env_.FastForwardBy(Seconds(3));
  KestrelGrammarIndicatorOverlay* badge = Spell().indicator();
  ASSERT_EQ(badge->element(), area);
  ASSERT_TRUE(badge->frame_overlay());
  // The input that ends editing is not the field the badge is on, yet the badge still has to go,
  // along with its overlay and poll.
  Spell().DidEndEditingOnTextField(input);
  EXPECT_EQ(badge->state(), 0);
  EXPECT_FALSE(badge->frame_overlay());
  EXPECT_FALSE(Active(badge->rect_sync_timer()));
}

TEST_F(GrammarBadgeTest, AFrameWithoutItsViewDropsTheOverlay) {
  badge_->EnsureOverlay(1, 0, Field({20, 30, 300, 40}));
  LocalFrameView* view = page_.MainFrame().View();
  const int repaints = view->overlay_repaint_count();
  page_.MainFrame().SetView(nullptr);
  // This spans several spinner ticks and the first poll, all of them running while the frame has
  // no view.
  env_.FastForwardBy(Milliseconds(200));
  EXPECT_EQ(badge_->state(), 0);
  EXPECT_FALSE(badge_->frame_overlay());
  EXPECT_FALSE(Active(badge_->spin_timer()));
  EXPECT_FALSE(Active(badge_->rect_sync_timer()));
  // Dropped, not destroyed through a view that is gone.
  EXPECT_EQ(view->overlay_repaint_count(), repaints);
  // The frame gets its view back before the fixture is torn down.
  page_.MainFrame().SetView(view);
}

TEST_F(GrammarBadgeTest, HidingAHiddenBadgeDoesNothing) {
  // State 0 with a field and state 2 without one both mean hidden. On a badge that was never shown
  // they must create no overlay or timer and ask for no repaint.
  badge_->EnsureOverlay(0, 0, Field({20, 30, 300, 40}));
  badge_->EnsureOverlay(2, 0, nullptr);
  EXPECT_EQ(Schedules(), 0);
  EXPECT_FALSE(badge_->frame_overlay());
  EXPECT_EQ(badge_->rect_sync_timer(), nullptr);
  EXPECT_EQ(page_.MainFrame().View()->overlay_repaint_count(), 0);
}

TEST_F(GrammarBadgeTest, ACollectedBadgeLeavesItsOverlaySilent) {
  badge_->EnsureOverlay(1, 0, Field({20, 30, 300, 40}));
  // This handle keeps the overlay alive by itself. The overlay's delegate refers to the badge
  // weakly, so holding the overlay does not hold the badge.
  Persistent<FrameOverlay> overlay = badge_->frame_overlay();
  badge_ = nullptr;
  ThreadHeap::Current().CollectGarbage();
  env_.FastForwardBy(Seconds(1));
  GraphicsContext context(paint_controller_);
  // With the badge collected, the delegate finds its weak reference empty and draws nothing. The
  // single schedule counted below is the one from EnsureOverlay; a second of mock time adds no
  // spinner ticks.
  overlay->Paint(context);
  EXPECT_EQ(context.recorded_op_count(), 0u);
  EXPECT_EQ(Schedules(), 1);
}

TEST_F(GrammarBadgeTest, FieldsUseTheBadgeOfTheirLocalRoot) {
  LocalFrame* child = page_.AddLocalChildFrame();
  child->SetBrowserInterfaceBroker(&broker_);
  child->SetOffsetInParent({100, 50});
  Element* field = Field({10, 10, 300, 40}, child);
  page_.SetCaret(field, 0);
  env_.FastForwardBy(Seconds(3));
  KestrelGrammarIndicatorOverlay* badge = Spell().indicator();
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->element(), field);
  EXPECT_EQ(badge->frame(), &page_.MainFrame());
  // The child frame is local, so its root is the main frame. The child's spell checker gets no
  // badge of its own, and the rectangle includes the child's offset.
  EXPECT_EQ(Spell(child).indicator(), nullptr);
  EXPECT_EQ(badge->rect(), gfx::RectF(386, 76, 18, 18));
  // Removing the field in the child frame hides the main frame's badge.
  page_.RemoveElement(field);
  EXPECT_EQ(badge->state(), 0);

  RemoteFrame* remote = page_.AddRemoteChildFrame();
  // A remote parent makes this frame a local root of its own, so its field uses a badge held by
  // its own spell checker, and the main frame's badge stays hidden.
  auto* inner = MakeGarbageCollected<LocalFrame>(page_.GetPage(), remote);
  inner->SetBrowserInterfaceBroker(&broker_);
  Element* inner_field = Field({10, 10, 300, 40}, inner);
  page_.SetCaret(inner_field, 0);
  env_.FastForwardBy(Seconds(3));
  ASSERT_TRUE(Spell(inner).indicator());
  EXPECT_EQ(Spell(inner).indicator()->element(), inner_field);
  EXPECT_EQ(Spell(inner).indicator()->frame(), inner);
  EXPECT_EQ(Spell().indicator()->state(), 0);
}

}  // namespace
}  // namespace blink
