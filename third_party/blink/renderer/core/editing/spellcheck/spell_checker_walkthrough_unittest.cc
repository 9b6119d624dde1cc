/*
 * Drives the grammar walk-through in a built page, with a fake checker behind the interface broker
 * and a mock clock. A typical test puts text in an editable field, lets its review run, adds
 * markers, then steps with BeginGrammarWalkthrough and ShowNextGrammarSuggestion and compares the
 * caret and the cursor with the marker offsets. Others cover a review started on request and the
 * corrected text built from the markers. A review is only scheduled at first, so the clock must be
 * moved forward before a test relies on its answers.
 */
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "platform/browser/grammar/fake_grammar_checker.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"

namespace blink {
namespace {

using kestrel_browser::FakeGrammarChecker;

// Every "bad" is flagged, with "good" as its suggestion.
Vector<mojom::GrammarIssuePtr> FlagBad(const String& text) {
  // Offsets count from the start of the text passed in. "This is bad and this is bad too." gives
  // issues at 8 and 24, each 3 units long; a text without the word gives an empty list.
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

// Member order matters, since destruction runs in reverse. The frame in page_ holds a pointer to
// broker_, so page_ is declared last and goes first, and env_ outlives everything that may use its
// clock or tasks.
class GrammarWalkthroughTest : public testing::Test {
 protected:
  GrammarWalkthroughTest() {
    Settings& settings = page_.GetPage().GetSettings();
    settings.SetKestrelGrammarAssistantEnabled(true);
    settings.SetKestrelGrammarShowIndicator(true);
    checker_.ServeOn(broker_);
    checker_.set_rule(base::BindRepeating(&FlagBad));
    page_.MainFrame().SetBrowserInterfaceBroker(&broker_);
  }
  ~GrammarWalkthroughTest() override {
    // A destructor's body runs before the members are destroyed, so the broker, the checker and
    // the task environment still exist during this call.
    ThreadHeap::Current().DestroyAllForTesting();
  }

  SpellChecker& Spell() {
    return page_.MainFrame().DomWindow()->GetSpellChecker();
  }
  DocumentMarkerController& Markers() { return page_.GetDocument().Markers(); }

  // A field whose review has finished with no issues.
  Element* SettledField(const String& text) {
    // The caret is set before the clock moves, so that the review it leads to falls within the 3
    // seconds. Under mock time the wait runs the timers that come due without real delay.
    Element* field = page_.AddContentEditable(text, gfx::Rect(0, 0, 800, 400));
    page_.SetCaret(field, 0);
    env_.FastForwardBy(base::Seconds(3));
    return field;
  }

  // The offsets count in the field's text, with end exclusive. Markers added here do not depend on
  // the checker, so a test can place them on words that FlagBad would leave alone.
  void Mark(Element* field, int start, int end, bool grammar) {
    EphemeralRange range = RangeOfTextOffsets(*field, start, end);
    if (grammar)
      Markers().AddGrammarMarker(range, String(u"fix"));
    else
      Markers().AddSpellingMarker(range, String(u"fix"));
  }

  // The caret's offset in the field text.
  int Caret(Element* field) {
    return TextOffsetOf(*field, page_.MainFrame().Selection().Start());
  }

  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  BrowserInterfaceBrokerProxy broker_;
  FakeGrammarChecker checker_;
  PageBuilder page_;
};

// Does not contain "bad", so the checker reports nothing and the markers in tests using this text
// are those added by Mark.
const char16_t kFifty[] =
    u"aaaa bbbbbbbbbbbbbb cccccccccccccccccccc dddddddd eeee";

TEST_F(GrammarWalkthroughTest, VisitsMarkersInTextOrderAndWraps) {
  Element* field = SettledField(kFifty);
  // Added out of text order, spelling and grammar mixed.
  Mark(field, 40, 48, true);
  Mark(field, 5, 9, false);
  Mark(field, 20, 27, true);

  Spell().BeginGrammarWalkthrough();
  struct Step {
    int caret;
    uint32_t cursor;
  };
  // Each step puts the caret at a marker's start and the cursor at its end, so the marker at 5 to
  // 9 gives 5 and 9. After the one at 40 to 48 the search starts again from the front. The first
  // row is the step that BeginGrammarWalkthrough takes itself.
  const Step steps[] = {{5, 9}, {20, 27}, {40, 48}, {5, 9}, {20, 27}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    if (i)
      Spell().ShowNextGrammarSuggestion();
    EXPECT_TRUE(Spell().walkthrough_active());
    EXPECT_EQ(Caret(field), steps[i].caret);
    EXPECT_EQ(Spell().walkthrough_cursor(), steps[i].cursor);
  }
}

// A marker of no length still moves the cursor one past its start.
TEST_F(GrammarWalkthroughTest, EmptyMarkerMovesTheCursorOn) {
  Element* field = SettledField(kFifty);
  Mark(field, 10, 11, false);
  Mark(field, 20, 27, true);
  // Collapses the marker from 10 to 11 into one at 10 to 10. Its end is then no further than its
  // start, and a cursor left at 10 would find the same marker again; the expected 11 is start + 1.
  for (const auto& [node, marker] : Markers().MarkersIntersectingRange(
           RangeOfTextOffsets(*field, 10, 11), DocumentMarkerTypes::Spelling()))
    marker->SetOffsets(marker->StartOffset(), marker->StartOffset());
  Spell().BeginGrammarWalkthrough();
  EXPECT_EQ(Caret(field), 10);
  EXPECT_EQ(Spell().walkthrough_cursor(), 11u);
  Spell().ShowNextGrammarSuggestion();
  EXPECT_EQ(Caret(field), 20);
}

// Each step scrolls the caret into view when it is out of it.
TEST_F(GrammarWalkthroughTest, RevealsTheCaret) {
  LocalFrameView& view = *page_.MainFrame().View();
  Element* field = page_.AddContentEditable(
      u"Far down here is one issue.\nAnd another here.",
      gfx::Rect(0, 2000, 800, 40));
  page_.SetCaret(field, 0);
  env_.FastForwardBy(base::Seconds(3));
  Mark(field, 5, 9, false);
  Mark(field, 32, 39, true);
  // Shows that setting the caret and adding markers have not scrolled the view, so the offset
  // checked later comes from the walk-through.
  ASSERT_EQ(view.ScrollOffset(), gfx::Vector2d());
  Spell().BeginGrammarWalkthrough();
  ASSERT_EQ(Caret(field), 5);
  // The caret at (40, 2000), a line high, centred in the 800 x 600 view.
  EXPECT_EQ(view.ScrollOffset(), (gfx::Vector2d{0, 1708}));
  // The next caret, on the second line, is in view already.
  Spell().ShowNextGrammarSuggestion();
  ASSERT_EQ(Caret(field), 32);
  EXPECT_EQ(view.ScrollOffset(), (gfx::Vector2d{0, 1708}));
}

TEST_F(GrammarWalkthroughTest, MenuClosedWithoutAdvanceEnds) {
  Element* field = SettledField(kFifty);
  Mark(field, 5, 9, false);
  Spell().BeginGrammarWalkthrough();
  ASSERT_TRUE(Spell().walkthrough_active());
  // Called with no ShowNextGrammarSuggestion before it, so it counts as the user leaving. The
  // cursor returns to 0 as well, not just the active flag.
  Spell().OnGrammarMenuClosed();
  EXPECT_FALSE(Spell().walkthrough_active());
  EXPECT_EQ(Spell().walkthrough_cursor(), 0u);
}

TEST_F(GrammarWalkthroughTest, NoMarkersAndNothingRunningEnds) {
  SettledField(kFifty);
  Spell().BeginGrammarWalkthrough();
  EXPECT_FALSE(Spell().walkthrough_active());
  EXPECT_FALSE(Spell().walkthrough_waiting());
}

TEST_F(GrammarWalkthroughTest, RemovedFieldEndsAtTheNextStep) {
  Element* field = SettledField(kFifty);
  Mark(field, 5, 9, false);
  Spell().BeginGrammarWalkthrough();
  ASSERT_TRUE(Spell().walkthrough_active());
  // Removal alone is not checked for an effect; the following step has to cope with a field that
  // has left the document.
  page_.RemoveElement(field);
  Spell().ShowNextGrammarSuggestion();
  EXPECT_FALSE(Spell().walkthrough_active());
}

// Started while the field's review is still scheduled, the walk-through
// waits, then opens the first marker the answers bring or ends.
TEST_F(GrammarWalkthroughTest, WaitsForTheReview) {
  struct Case {
    const char16_t* text;
    bool active_after;
    int caret_after;
  };
  // In the first text "bad" starts at unit 22. The -1 is a filler, as the caret is compared only
  // when the walk-through stays active.
  const Case cases[] = {
      {u"Some words here and a bad one.", true, 22},
      {u"Some words here and a fine one.", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.text).Utf8());
    Element* field =
        page_.AddContentEditable(c.text, gfx::Rect(0, 0, 800, 400));
    page_.SetCaret(field, 0);
    Spell().BeginGrammarWalkthrough();
    EXPECT_TRUE(Spell().walkthrough_active());
    EXPECT_TRUE(Spell().walkthrough_waiting());
    env_.FastForwardBy(base::Seconds(3));
    EXPECT_EQ(Spell().walkthrough_active(), c.active_after);
    EXPECT_FALSE(Spell().walkthrough_waiting());
    if (c.active_after) {
      EXPECT_EQ(Caret(field), c.caret_after);
    }
    // The cases share one page and one spell checker, so the walk-through, the field and the focus
    // are cleared before the next round.
    Spell().OnGrammarMenuClosed();
    page_.RemoveElement(field);
    page_.Blur();
  }
}

TEST_F(GrammarWalkthroughTest, ReviewNowAsksAgainAndWalksThrough) {
  Element* field = SettledField(u"This is bad and this is bad too.");
  ASSERT_FALSE(Spell().result_cache().empty());
  const size_t sent = checker_.texts().size();
  // Unit 30 lies beyond both flagged words, at 8 and 24. The walk-through is still expected at 8,
  // so it starts from the front of the field and not from the caret.
  page_.SetCaret(field, 30);
  Spell().StartGrammarReviewNow();
  // The cached answers are dropped and the field goes out at once.
  EXPECT_TRUE(Spell().request_in_flight());
  EXPECT_TRUE(Spell().walkthrough_active());
  EXPECT_TRUE(Spell().walkthrough_waiting() || Caret(field) == 8);
  // Runs the tasks that are ready without moving the clock, so the test would fail if the request
  // waited for a timer. The count sent + 1 shows that the cache was not used, since a cached
  // answer would send nothing.
  env_.RunUntilIdle();
  EXPECT_EQ(checker_.texts().size(), sent + 1);
  EXPECT_TRUE(Spell().walkthrough_active());
  EXPECT_EQ(Caret(field), 8);
  EXPECT_EQ(Spell().walkthrough_cursor(), 11u);
}

TEST_F(GrammarWalkthroughTest, ReviewNowDoesNothingWithoutAReviewableField) {
  struct Case {
    const char* name;
    bool assistant;
    const char16_t* text;
    bool caret;
  };
  const Case cases[] = {
      {"assistant off", false, u"This is bad and long enough.", true},
      {"11 units", true, u"Hello world", true},
      {"no selection", true, u"This is bad and long enough.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page_.GetPage().GetSettings().SetKestrelGrammarAssistantEnabled(
        c.assistant);
    Element* field =
        page_.AddContentEditable(c.text, gfx::Rect(0, 0, 800, 400));
    if (c.caret)
      page_.SetCaret(field, 0);
    // Lets any review scheduled by the caret finish first, so that a text it sends is not blamed
    // on StartGrammarReviewNow.
    env_.FastForwardBy(base::Seconds(3));
    const size_t sent = checker_.texts().size();
    Spell().StartGrammarReviewNow();
    env_.RunUntilIdle();
    EXPECT_EQ(checker_.texts().size(), sent);
    EXPECT_FALSE(Spell().walkthrough_active());
    page_.RemoveElement(field);
    page_.Blur();
  }
}

// The whole-field correction: the checker flags "bad" (suggesting "good"),
// the spelling markers are placed by hand.
TEST_F(GrammarWalkthroughTest, CorrectedText) {
  struct Spelling {
    int start;
    int end;
    const char16_t* description;
  };
  struct Case {
    const char* name;
    const char16_t* text;
    std::vector<Spelling> spelling;
    // Any of these; null for no change.
    std::vector<const char16_t*> expected;
  };
  // In "Teh puppy bad" the checker marks 10 to 13. The description "\nThe\nTen" supplies "The",
  // "xyz" supplies itself and "\n" supplies nothing. In the overlap row Q replaces 8 to 11, which
  // is "y b"; the marker at 10 begins inside that range and is dropped, leaving "Teh puppQad".
  const Case cases[] = {
      {"both words of three",
       u"Teh puppy bad",
       {{0, 3, u"\nThe\nTen"}},
       {u"The puppy good"}},
      {"equal starts apply one",
       u"Teh puppy bad",
       {{10, 13, u"xyz"}},
       {u"Teh puppy good", u"Teh puppy xyz"}},
      {"an overlap is skipped",
       u"Teh puppy bad",
       {{8, 11, u"Q"}},
       {u"Teh puppQad"}},
      {"a marker without a suggestion is no change",
       u"Teh puppy fine",
       {{0, 3, u"\n"}},
       {nullptr}},
      {"nothing to change", u"Teh puppy fine", {}, {nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The review has to finish before the text is built, because the marker for "bad" comes from
    // its answer.
    Element* field = SettledField(c.text);
    for (const Spelling& m : c.spelling) {
      Markers().AddSpellingMarker(RangeOfTextOffsets(*field, m.start, m.end),
                                  String(m.description));
    }
    String corrected = Spell().BuildGrammarCorrectedText(field);
    bool matched = false;
    for (const char16_t* expected : c.expected) {
      // A null entry demands a null String, so returning the unchanged text would not match.
      matched |= expected ? corrected == String(expected) : corrected.IsNull();
    }
    EXPECT_TRUE(matched) << corrected.Utf8();
    page_.RemoveElement(field);
    page_.Blur();
  }
  EXPECT_TRUE(Spell().BuildGrammarCorrectedText(nullptr).IsNull());
}

}  // namespace
}  // namespace blink
