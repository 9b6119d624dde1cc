/*
 * Runs a page's grammar review end to end on mock time and checks what a user action leads to. The
 * fixture puts a fake checker behind the frame's interface broker. A test then builds a field,
 * moves the caret or edits, and advances the clock so that timers fire, segments are sent and
 * answers come back. Results are read from four places: the posted timers, the texts the checker
 * received, the grammar markers and the badge state. The logs of posts and texts keep growing
 * during a test, so a baseline count is taken before the action under test. The last part patches
 * bytes in serialized replies to see how the review reacts to malformed messages.
 */
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"
#include "platform/browser/grammar/fake_grammar_checker.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_check_requester.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/html/forms/text_control_element.h"
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"

namespace blink {
namespace {

using base::Milliseconds;
using kestrel_browser::FakeGrammarChecker;
using mojom::GrammarIssue;
using mojom::GrammarIssuePtr;

// Offset and length are stored unchecked, so negative and overflowing values reach the review just
// as a test wrote them.
GrammarIssuePtr Issue(int32_t offset,
                      int32_t length,
                      std::vector<String> suggestions = {"fix"}) {
  auto issue = std::make_unique<GrammarIssue>();
  issue->offset = offset;
  issue->length = length;
  // The vector was passed by value, so its strings can be moved out; that is why the loop variable
  // is a non-const reference.
  for (String& s : suggestions)
    issue->suggestions.push_back(std::move(s));
  return issue;
}

// The checker's rule in these tests: every "bad" is flagged, with "good"
// as its suggestion.
Vector<GrammarIssuePtr> FlagBad(const String& text) {
  // For "One bad sentence." the search hits at 4 and yields one issue covering units 4 to 7. Text
  // without a hit gives an empty list, which is still a valid answer.
  Vector<GrammarIssuePtr> issues;
  for (size_t at = text.Find(u"bad"); at != kNotFound;
       at = text.Find(u"bad", at + 1)) {
    issues.push_back(Issue(static_cast<int32_t>(at), 3, {"good"}));
  }
  return issues;
}

// Converts to standard strings so that a whole list of sent texts can be compared with u""
// literals in one expectation, order included.
std::vector<std::u16string> Texts(const std::vector<String>& texts) {
  std::vector<std::u16string> out;
  for (const String& text : texts)
    out.emplace_back(text.View());
  return out;
}

// A marker reduced to plain values: the text it covers and its description. Expectations can then
// be written as literals, without naming nodes or offsets.
struct MarkerView {
  std::u16string text;
  std::u16string description;
  friend bool operator==(const MarkerView&, const MarkerView&) = default;
};

// Lets gtest print a failed comparison as, for example, "bad=good". The UTF-8 step is needed
// because a narrow stream has no output for UTF-16 strings.
std::ostream& operator<<(std::ostream& os, const MarkerView& m) {
  return os << String(m.text).Utf8() << "=" << String(m.description).Utf8();
}

class GrammarReviewTest : public testing::Test {
 protected:
  // The assistant and its indicator are switched on, and the checker is reachable through the
  // broker, before a test adds its first field. FlagBad is the default rule; tests that need other
  // answers replace the rule or the mode.
  GrammarReviewTest() {
    Settings& settings = page_.GetPage().GetSettings();
    settings.SetKestrelGrammarAssistantEnabled(true);
    settings.SetKestrelGrammarShowIndicator(true);
    checker_.ServeOn(broker_);
    checker_.set_rule(base::BindRepeating(&FlagBad));
    page_.MainFrame().SetBrowserInterfaceBroker(&broker_);
  }
  // This body runs before the members are destroyed, so the heap objects are torn down while the
  // page, checker, broker and task environment still exist.
  ~GrammarReviewTest() override {
    ThreadHeap::Current().DestroyAllForTesting();
  }

  LocalDOMWindow& Window() { return *page_.MainFrame().DomWindow(); }
  SpellChecker& Spell() { return Window().GetSpellChecker(); }
  DocumentMarkerController& Markers() { return page_.GetDocument().Markers(); }

  // The box ends at y 400. Tests that need a second element place it at y 500 or below, so the two
  // do not overlap.
  Element* Field(const String& text) {
    return page_.AddContentEditable(text, gfx::Rect(0, 0, 800, 400));
  }

  // The grammar timers started since the post numbered `from`, as
  // "function delay-in-ms", all on task type 22.
  std::vector<std::string> TimerStarts(size_t from) {
    std::vector<std::string> out;
    const auto& posts = Window().posted_tasks();
    for (size_t i = from; i < posts.size(); ++i) {
      std::string file = posts[i].from.file_name();
      // Immediate tasks are skipped because a test cares about delays, and posts from other source
      // files are skipped because the window's log is shared. The log records starts, so a timer
      // stays listed after it has run.
      if (file.find("spell_checker.cc") == std::string::npos ||
          posts[i].delay.is_zero()) {
        continue;
      }
      // An ASSERT cannot be used here, since the function returns a value.
      EXPECT_EQ(posts[i].type, TaskType::kMiscPlatformAPI);
      out.push_back(std::string(posts[i].from.function_name()) + " " +
                    std::to_string(posts[i].delay.InMilliseconds()));
    }
    return out;
  }
  // Take this before an action and pass it to TimerStarts afterwards; posts from the setup are
  // then left out.
  size_t PostCount() { return Window().posted_tasks().size(); }

  std::vector<MarkerView> GrammarMarkers(Element* field) {
    // The text of a text control lives in its inner editor, so the range has to be built over that
    // element. Other fields are searched directly.
    Element* scope = field;
    if (TextControlElement* control = ToTextControlOrNull(field))
      scope = control->InnerEditorElement();
    std::vector<MarkerView> out;
    for (const auto& [node, marker] : Markers().MarkersIntersectingRange(
             EphemeralRange::RangeOfContents(*scope),
             DocumentMarkerTypes::Grammar())) {
      // Marker offsets count from the start of their text node, not of the field. A marker from 4
      // to 7 in "One bad sentence." gives substr(4, 3), which is "bad".
      out.push_back({std::u16string(node->data().View().substr(
                         marker->StartOffset(),
                         marker->EndOffset() - marker->StartOffset())),
                     std::u16string(marker->Description().View())});
    }
    return out;
  }

  // Zero covers both a badge that was never created and one that is hidden. The tests expect 1
  // while answers are awaited, 2 after a review without issues and 3 when there are issues.
  int BadgeState() {
    KestrelGrammarIndicatorOverlay* badge = Spell().indicator();
    return badge ? badge->state() : 0;
  }

  // Enters `field` with the caret at `offset` and lets the review finish.
  void EnterAndSettle(Element* field, int offset = 0) {
    // Three seconds outlast the 50, 350 and 1500 ms timers that the tests see, so answers given by
    // rule have also been handled on return.
    page_.SetCaret(field, offset);
    env_.FastForwardBy(base::Seconds(3));
  }

  // Declaration order matters: the mock clock is created first and destroyed last. The frame keeps
  // a pointer to broker_, so the broker must also be declared before page_ to outlive it.
  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  BrowserInterfaceBrokerProxy broker_;
  FakeGrammarChecker checker_;
  PageBuilder page_;
};

// What each user action schedules: the timers on task type 22 and then,
// once they ran, what was sent.
TEST_F(GrammarReviewTest, Timeline) {
  // The action is a plain function pointer, so the lambdas in the table cannot capture; they get
  // the page and the field as arguments.
  struct Case {
    const char* name;
    std::u16string text;
    // Runs after the caret entered the field at its end and the first
    // review finished (when `settle_first`).
    void (*action)(PageBuilder& page, Element* field);
    bool settle_first;
    std::vector<std::string> timers;
    // Sent after the action, once every timer ran.
    std::vector<std::u16string> sent;
  };
  // The first two rows fix the length limit: 11 units start nothing, 12 do. The rows that begin
  // with "Hello world" (11 units) therefore settle without a request, and the edited text is the
  // first one sent. An edit shows two timers because typing also moves the caret: 350 ms for the
  // selection and 50 or 1500 ms for the text.
  const Case cases[] = {
      {"11 units: entering starts nothing",
       u"Hello world",
       [](PageBuilder& page, Element* field) { page.SetCaret(field, 11); },
       false,
       {},
       {}},
      {"12 units: entering forces a pass in 50 ms",
       u"Hello world.",
       [](PageBuilder& page, Element* field) { page.SetCaret(field, 12); },
       false,
       {"OnGrammarSelectionChanged 50"},
       {u"Hello world."}},
      {"caret moves in the field: one 350 ms pass",
       u"Hello bad world.",
       [](PageBuilder& page, Element* field) {
         // Two moves yield one timer, so the second move joins the pass that is already waiting.
         // Nothing is sent, because the first review already has the answer for this text.
         page.SetCaret(field, 3);
         page.SetCaret(field, 5);
       },
       true,
       {"OnGrammarSelectionChanged 350"},
       {}},
      {"typing without a full stop: 350 ms, settle 1.5 s",
       u"Hello world",
       [](PageBuilder& page, Element* field) { page.Type(u"s"); },
       true,
       {"OnGrammarSelectionChanged 350", "RequestGrammarCheck 1500"},
       {u"Hello worlds"}},
      {"typing a full stop forces 50 ms",
       u"Hello world",
       [](PageBuilder& page, Element* field) { page.Type(u"."); },
       true,
       {"OnGrammarSelectionChanged 350", "RequestGrammarCheck 50"},
       {u"Hello world."}},
      {"U+3002 ends a sentence",
       u"Hello world",
       [](PageBuilder& page, Element* field) { page.Type(u"\u3002"); },
       true,
       {"OnGrammarSelectionChanged 350", "RequestGrammarCheck 50"},
       {u"Hello world\u3002"}},
      {"U+FF01 ends a sentence",
       u"Hello world",
       [](PageBuilder& page, Element* field) { page.Type(u"\uFF01"); },
       true,
       {"OnGrammarSelectionChanged 350", "RequestGrammarCheck 50"},
       {u"Hello world\uFF01"}},
      {"Enter forces 50 ms",
       u"Hello world!",
       [](PageBuilder& page, Element* field) { page.PressEnter(); },
       true,
       {"OnGrammarSelectionChanged 350", "RequestGrammarCheck 50"},
       {}},
      {"paste forces 50 ms",
       u"Hello world",
       [](PageBuilder& page, Element* field) { page.Paste(u" again"); },
       true,
       {"OnGrammarSelectionChanged 350", "RequestGrammarCheck 50"},
       {u"Hello world again"}},
      {"drop forces 50 ms",
       u"Hello world",
       [](PageBuilder& page, Element* field) { page.Drop(u" too"); },
       true,
       {"OnGrammarSelectionChanged 350", "RequestGrammarCheck 50"},
       {u"Hello world too"}},
      {"replacement forces 50 ms",
       u"Hello world.",
       [](PageBuilder& page, Element* field) {
         // Replaces the first five units, "Hello", and keeps " world.". The edit is far from the
         // end of the sentence and still forces the short delay.
         page.ReplaceText(field, 0, 5, u"Howdy");
       },
       true,
       {"OnGrammarSelectionChanged 350", "RequestGrammarCheck 50"},
       {u"Howdy world."}},
      {"a deletion is an ordinary edit",
       u"Hello world!!",
       [](PageBuilder& page, Element* field) { page.Backspace(); },
       true,
       {"OnGrammarSelectionChanged 350", "RequestGrammarCheck 1500"},
       {u"Hello world!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element* field = Field(c.text);
    if (c.settle_first) {
      EnterAndSettle(field, static_cast<int>(c.text.size()));
    }
    // Both counts are taken after the first review settled, so its timers and its request do not
    // show up in the row's expectations.
    size_t posts = PostCount();
    size_t sent = checker_.texts().size();
    c.action(page_, field);
    // Runs the tasks that are due now without moving the clock. Timers started by such follow-up
    // tasks are then in the log, but none of the delayed ones has fired yet.
    env_.RunUntilIdle();
    EXPECT_EQ(TimerStarts(posts), c.timers);
    env_.FastForwardBy(base::Seconds(3));
    std::vector<String> after(checker_.texts().begin() + sent,
                              checker_.texts().end());
    EXPECT_EQ(Texts(after), c.sent);
    // Removing the field and the focus makes the next row enter a fresh field, which matters
    // because entering is itself a trigger.
    page_.RemoveElement(field);
    page_.Blur();
  }
}

TEST_F(GrammarReviewTest, LeavingForATextInputOrPlainTextHidesTheBadge) {
  Element* field = Field(u"This is bad text.");
  HTMLInputElement* input =
      page_.AddTextInput(u"A bad single line", gfx::Rect(0, 500, 200, 16));
  Element* plain =
      page_.AddParagraph(u"Not editable at all.", gfx::Rect(0, 520, 400, 16));
  // The cast gives both list entries one pointer type, without which the list's type could not be
  // deduced. The field is entered again in each round, so the second round also shows that a
  // hidden badge comes back.
  for (Element* target : {static_cast<Element*>(input), plain}) {
    EnterAndSettle(field);
    EXPECT_EQ(BadgeState(), 3);
    size_t posts = PostCount();
    // The paragraph is not editable, so its caret is set directly through the frame selection.
    if (target == plain) {
      page_.GetPage().MainFrame();
      page_.MainFrame().Selection().SetSelection(
          SelectionInDOMTree::Caret(Position(target->firstChild(), 2)));
    } else {
      page_.SetCaret(target, 2);
    }
    // The clock has not moved since the caret left, so the badge must be hidden as part of the
    // selection change and not by a later timer.
    EXPECT_EQ(BadgeState(), 0);
    EXPECT_TRUE(TimerStarts(posts).empty());
  }
  // The text input itself is never reviewed.
  for (const String& text : checker_.texts())
    EXPECT_NE(text, "A bad single line");
}

TEST_F(GrammarReviewTest, SettleTimerFiresAfterTheLastResult) {
  Element* field = Field(u"Typing goes on and");
  // 18 is the end of the text, so the typed characters extend the segment that holds the caret.
  EnterAndSettle(field, 18);
  size_t sent = checker_.texts().size();
  // The keystrokes come 1000 ms apart, less than the 1500 ms settle time, so each one pushes the
  // request back.
  for (int i = 0; i < 3; ++i) {
    page_.Type(u" x");
    env_.FastForwardBy(Milliseconds(1000));
    // The segment being typed in waits for the settle timer.
    EXPECT_EQ(checker_.texts().size(), sent);
  }
  // The last keystroke was 1000 ms ago. Another 499 ms makes 1499 and nothing may be sent; one
  // more reaches 1500 and sends a single request with all three additions.
  env_.FastForwardBy(Milliseconds(499));
  EXPECT_EQ(checker_.texts().size(), sent);
  env_.FastForwardBy(Milliseconds(1));
  ASSERT_EQ(checker_.texts().size(), sent + 1);
  EXPECT_EQ(checker_.texts().back(), "Typing goes on and x x x");
}

TEST_F(GrammarReviewTest, UnchangedTextOnlyRebuildsMarkers) {
  Element* field = Field(u"One bad sentence.");
  EnterAndSettle(field);
  ASSERT_EQ(GrammarMarkers(field).size(), 1u);
  // The markers are taken away by hand while the cached answer stays, so a marker seen later must
  // have been rebuilt from the cache.
  Markers().RemoveMarkersInRange(EphemeralRange::RangeOfContents(*field),
                                 DocumentMarkerTypes::Grammar());
  size_t posts = PostCount();
  size_t sent = checker_.texts().size();
  Spell().GetSpellCheckRequester().RequestCheckingFor(*field);
  // Checked before the clock moves: the rebuild happens within the spelling check itself and needs
  // neither a timer nor a new request.
  EXPECT_EQ(GrammarMarkers(field).size(), 1u);
  EXPECT_TRUE(TimerStarts(posts).empty());
  env_.FastForwardBy(base::Seconds(3));
  EXPECT_EQ(checker_.texts().size(), sent);

  // Not while a request is in flight.
  checker_.set_mode(FakeGrammarChecker::Mode::kNever);
  page_.SetCaret(field, 17);
  page_.Type(u" Another bad one.");
  env_.FastForwardBy(base::Seconds(3));
  // The rest of the test means something only if the request is really out, hence the ASSERT. In
  // this mode no answer arrives to end it.
  ASSERT_TRUE(Spell().request_in_flight());
  Markers().RemoveMarkersInRange(EphemeralRange::RangeOfContents(*field),
                                 DocumentMarkerTypes::Grammar());
  Spell().GetSpellCheckRequester().RequestCheckingFor(*field);
  EXPECT_TRUE(GrammarMarkers(field).empty());
}

TEST_F(GrammarReviewTest, AfterAResetUnchangedTextIsAskedAgain) {
  Element* field = Field(u"One bad sentence.");
  // The checker now answers negatively. Such an answer leaves the review dirty and without a
  // badge, which is the state this test starts from.
  checker_.set_ok(false);
  EnterAndSettle(field);
  EXPECT_TRUE(Spell().review_dirty());
  EXPECT_EQ(BadgeState(), 0);
  checker_.set_ok(true);
  size_t posts = PostCount();
  size_t sent = checker_.texts().size();
  Spell().GetSpellCheckRequester().RequestCheckingFor(*field);
  // The text is the same as before, but a dirty review does not take the shortcut of just
  // rebuilding markers; it starts a 350 ms pass and a 1500 ms settle timer.
  EXPECT_EQ(TimerStarts(posts),
            (std::vector<std::string>{"RequestGrammarCheck 350",
                                      "RequestGrammarCheck 1500"}));
  env_.FastForwardBy(base::Seconds(3));
  // Two timers fired but one request was sent: once the answer to the first is cached, the later
  // pass has nothing left to ask.
  EXPECT_EQ(checker_.texts().size(), sent + 1);
  EXPECT_FALSE(Spell().review_dirty());
  EXPECT_EQ(BadgeState(), 3);
}

TEST_F(GrammarReviewTest, HiddenPageDefersTheReview) {
  Element* field = Field(u"One bad sentence.");
  page_.SetVisibility(PageVisibilityState::kHidden);
  EnterAndSettle(field);
  // The pass that came due while the page was hidden sent nothing and left this flag set, so the
  // wish for a review is not lost.
  EXPECT_TRUE(Spell().review_pending());
  EXPECT_TRUE(checker_.texts().empty());
  // Nothing retries by itself; the next trigger does.
  page_.SetVisibility(PageVisibilityState::kVisible);
  env_.FastForwardBy(base::Seconds(10));
  EXPECT_TRUE(checker_.texts().empty());
  // A caret move inside the field is trigger enough. The one second that follows outlasts its 350
  // ms timer.
  page_.SetCaret(field, 3);
  env_.FastForwardBy(base::Seconds(1));
  EXPECT_FALSE(Spell().review_pending());
  EXPECT_EQ(Texts(checker_.texts()),
            (std::vector<std::u16string>{u"One bad sentence."}));
}

TEST_F(GrammarReviewTest, PendingReviewRunsWhenTheQueueDrains) {
  // The blank line splits the text into two segments, so a second request is still queued when the
  // first is answered.
  Element* field = Field(u"First bad one.\n\nSecond one.");
  checker_.set_mode(FakeGrammarChecker::Mode::kByHand);
  page_.SetCaret(field, 0);
  env_.FastForwardBy(Milliseconds(50));
  ASSERT_EQ(checker_.pending_count(), 1u);
  // A pass wanted while the request is out waits for its answer.
  Spell().RunGrammarReview();
  EXPECT_TRUE(Spell().review_pending());
  // Index 0 is the request that is out. Its answer frees the slot for the second segment, and the
  // pending pass has to wait until that one is answered too.
  checker_.Answer(0, true, FlagBad(checker_.pending_text(0)));
  env_.RunUntilIdle();
  ASSERT_EQ(checker_.pending_count(), 1u);
  EXPECT_TRUE(Spell().review_pending());
  // The pending pass will send nothing, since both segments are cached by then. A higher count of
  // layout updates is the trace that it ran.
  const int passes = page_.GetDocument().layout_updates();
  checker_.Answer(0, true, {});
  env_.RunUntilIdle();
  // The drained queue ran the pending pass, which found everything cached.
  EXPECT_FALSE(Spell().review_pending());
  EXPECT_GT(page_.GetDocument().layout_updates(), passes);
  EXPECT_EQ(checker_.texts().size(), 2u);
  EXPECT_FALSE(Spell().review_dirty());
}

// Three paragraphs, the caret near the end of the second: visible ones
// first, nearer to the caret first, the caret's own last and only when
// forced.
TEST_F(GrammarReviewTest, QueueOrderAroundTheCaret) {
  // The paragraphs start at units 0, 16 and 32. The caret at 28 stands between "w" and "o" of
  // "two", so the typed "o" makes "twoo" and the caret moves to 29.
  Element* field =
      Field(u"Paragraph one.\n\nParagraph two.\n\nParagraph three.");
  checker_.set_mode(FakeGrammarChecker::Mode::kByHand);
  page_.SetCaret(field, 28);
  // An ordinary edit before the forced pass runs makes it unforced.
  page_.Type(u"o");
  env_.FastForwardBy(Milliseconds(50));
  // Requests go out one at a time, so the next one appears only after an answer has been
  // delivered. Running the idle tasks inside the loop is what lets it continue to the end of the
  // queue.
  auto answer_all = [&] {
    while (checker_.pending_count()) {
      checker_.Answer(0, true, {});
      env_.RunUntilIdle();
    }
  };
  answer_all();
  // With the caret at 29, the third paragraph starts 4 units away (at 33) and the first ends 15
  // units away (at 14), so the third goes first. The caret's own paragraph is missing until the
  // settle timer forces it.
  EXPECT_EQ(
      Texts(checker_.texts()),
      (std::vector<std::u16string>{u"Paragraph three.", u"Paragraph one."}));
  env_.FastForwardBy(Milliseconds(1500));
  answer_all();
  ASSERT_EQ(checker_.texts().size(), 3u);
  EXPECT_EQ(checker_.texts()[2], "Paragraph twoo.");
}

TEST_F(GrammarReviewTest, QueueOrderWithoutCaretAndOutOfView) {
  Element* field =
      Field(u"Paragraph one.\n\nParagraph two.\n\nParagraph three.");
  // The first line (y 0 to 16) is scrolled out of view.
  page_.SetScrollOffset(gfx::Vector2d(0, 20));
  checker_.set_mode(FakeGrammarChecker::Mode::kByHand);
  page_.SetCaret(field, 0);
  // The caret leaves the field before the 50 ms timer fires. The pass still runs for the field,
  // but now has no caret position to sort by.
  Element* plain = page_.AddParagraph(u"Elsewhere", gfx::Rect(0, 500, 80, 16));
  page_.MainFrame().Selection().SetSelection(
      SelectionInDOMTree::Caret(Position(plain->firstChild(), 1)));
  env_.FastForwardBy(Milliseconds(50));
  // One request at a time.
  EXPECT_EQ(checker_.pending_count(), 1u);
  while (checker_.pending_count()) {
    checker_.Answer(0, true, {});
    env_.RunUntilIdle();
  }
  // Without a caret the two visible paragraphs go in text order, and the one scrolled out of view
  // comes last.
  EXPECT_EQ(Texts(checker_.texts()),
            (std::vector<std::u16string>{u"Paragraph two.", u"Paragraph three.",
                                         u"Paragraph one."}));
}

TEST_F(GrammarReviewTest, OnlyTheEditedParagraphIsSentAgain) {
  Element* field = Field(u"A bad start.\n\nA bad middle.\n\nA bad end.");
  EnterAndSettle(field);
  EXPECT_EQ(checker_.texts().size(), 3u);
  ASSERT_EQ(GrammarMarkers(field).size(), 3u);
  // 12 is the end of the first paragraph, so the typed "!" changes that segment and moves the
  // other two by one unit without changing their text.
  page_.SetCaret(field, 12);
  page_.Type(u"!");
  env_.FastForwardBy(base::Seconds(3));
  ASSERT_EQ(checker_.texts().size(), 4u);
  EXPECT_EQ(checker_.texts()[3], "A bad start.!");
  // The two unsent paragraphs keep their markers from cached answers, so a cached answer must stay
  // usable when its segment moves.
  EXPECT_EQ(GrammarMarkers(field).size(), 3u);
}

TEST_F(GrammarReviewTest, IdenticalParagraphsShareOneAnswer) {
  Element* field = Field(u"Twin bad text.\n\nTwin bad text.");
  EnterAndSettle(field);
  EXPECT_EQ(checker_.texts().size(), 1u);
  // Marked only where the entry records its segment: the one sent, and
  // after the next pass the first in text order.
  EXPECT_EQ(GrammarMarkers(field).size(), 1u);
  // Moving the caret starts a second pass over unchanged text, which sends nothing but builds the
  // markers again.
  page_.SetCaret(field, 3);
  env_.FastForwardBy(Milliseconds(350));
  EXPECT_EQ(checker_.texts().size(), 1u);
  auto pairs = Markers().MarkersIntersectingRange(
      EphemeralRange::RangeOfContents(*field), DocumentMarkerTypes::Grammar());
  ASSERT_EQ(pairs.size(), 1u);
  // The first child holds the first paragraph, so this ties the one remaining marker to the first
  // twin.
  EXPECT_EQ(pairs[0].first.Get(), field->firstChild());
}

TEST_F(GrammarReviewTest, StaleAnswerIsDroppedAndThePassRestarts) {
  Element* field = Field(u"Old bad text.");
  checker_.set_mode(FakeGrammarChecker::Mode::kByHand);
  page_.SetCaret(field, 13);
  env_.FastForwardBy(Milliseconds(50));
  ASSERT_EQ(checker_.pending_count(), 1u);
  page_.Type(u"!");
  env_.RunUntilIdle();
  // This answer belongs to the text before the "!" was typed. Its offsets could point at the wrong
  // words in the new text, so it must neither be marked nor cached.
  checker_.Answer(0, true, FlagBad(u"Old bad text."));
  env_.RunUntilIdle();
  EXPECT_TRUE(GrammarMarkers(field).empty());
  EXPECT_TRUE(Spell().result_cache().empty());
  // The "!" ends a sentence and forces a pass, so 50 ms are enough for the request with the new
  // text.
  env_.FastForwardBy(Milliseconds(50));
  ASSERT_EQ(checker_.pending_count(), 1u);
  EXPECT_EQ(checker_.pending_text(0), "Old bad text.!");
}

TEST_F(GrammarReviewTest, NegativeAnswerHidesTheBadgeUntilACompleteSet) {
  Element* field = Field(u"One bad.\n\nTwo bad.");
  checker_.set_mode(FakeGrammarChecker::Mode::kByHand);
  page_.SetCaret(field, 0);
  env_.FastForwardBy(Milliseconds(50));
  // The badge shows the waiting state as soon as the first request is out, before there is an
  // answer.
  EXPECT_EQ(BadgeState(), 1);
  checker_.Answer(0, true, FlagBad(checker_.pending_text(0)));
  env_.RunUntilIdle();
  checker_.Answer(0, false, {});
  env_.RunUntilIdle();
  EXPECT_EQ(BadgeState(), 0);
  EXPECT_TRUE(Spell().review_dirty());
  // The positive answer that came before the refusal is kept; a reset drops the queue's progress
  // but not the cache.
  EXPECT_EQ(Spell().result_cache().size(), 1u);
  // The next pass asks only for what is missing; the badge comes back
  // with the complete set.
  page_.SetCaret(field, 12);
  // Entering at 0 left the caret's own "One bad." for last, so that is the one refused. At 12 the
  // caret stands in "Two bad.", which starts at 10, so an unforced pass may now ask for the first
  // paragraph.
  env_.FastForwardBy(Milliseconds(350));
  EXPECT_EQ(BadgeState(), 1);
  ASSERT_EQ(checker_.pending_count(), 1u);
  checker_.Answer(0, true, FlagBad(checker_.pending_text(0)));
  env_.RunUntilIdle();
  EXPECT_FALSE(Spell().review_dirty());
  EXPECT_EQ(BadgeState(), 3);
  // One issue comes from the answer kept in the cache and one from the new answer, so the count
  // covers the whole field.
  EXPECT_EQ(Spell().indicator()->issue_count(), 2);
}

TEST_F(GrammarReviewTest, DisconnectResetsAndTheNextPumpRebinds) {
  Element* field = Field(u"One bad sentence.");
  checker_.set_mode(FakeGrammarChecker::Mode::kClose);
  EnterAndSettle(field);
  // The checker was bound once and then closed the pipe on the request. The page has to notice the
  // lost connection itself, as no reply will come to clear the request.
  EXPECT_EQ(checker_.bind_count(), 1);
  EXPECT_FALSE(Spell().grammar_checker_bound());
  EXPECT_FALSE(Spell().request_in_flight());
  EXPECT_TRUE(Spell().review_dirty());
  checker_.set_mode(FakeGrammarChecker::Mode::kRule);
  page_.SetCaret(field, 17);
  page_.Type(u"!");
  env_.FastForwardBy(base::Seconds(3));
  // The second bind shows that a dropped connection is replaced when there is something to send,
  // with no separate step by the caller.
  EXPECT_EQ(checker_.bind_count(), 2);
  EXPECT_EQ(GrammarMarkers(field).size(), 1u);
  EXPECT_FALSE(Spell().review_dirty());
}

TEST_F(GrammarReviewTest, EmptyBrokerEndsInAReset) {
  // Replaces the broker set by the fixture. This has to come before the caret enters the field,
  // while no checker has been bound yet.
  page_.MainFrame().SetBrowserInterfaceBroker(nullptr);
  Element* field = Field(u"One bad sentence.");
  page_.SetCaret(field, 0);
  env_.FastForwardBy(Milliseconds(50));
  // Bound, then disconnected at once.
  EXPECT_EQ(checker_.bind_count(), 0);
  // The state is the same as after a lost connection: nothing in flight, nothing bound and the
  // review dirty, so a later trigger can try again.
  EXPECT_FALSE(Spell().request_in_flight());
  EXPECT_FALSE(Spell().grammar_checker_bound());
  EXPECT_TRUE(Spell().review_dirty());
  EXPECT_EQ(BadgeState(), 0);
}

TEST_F(GrammarReviewTest, DestroyedContextUnbindsAndBindsNoMore) {
  // A remote of the test's own, tied to the window's context, so that binding can be checked apart
  // from the spell checker's remote.
  HeapMojoRemote<mojom::KestrelGrammarChecker> remote(&Window());
  EXPECT_TRUE(remote
                  .BindNewPipeAndPassReceiver(
                      base::SingleThreadTaskRunner::GetCurrentDefault())
                  .is_valid());
  EXPECT_TRUE(remote.is_bound());
  page_.MainFrame().Detach();
  EXPECT_FALSE(remote.is_bound());
  // After the context is gone, binding returns an invalid receiver and leaves the remote unbound,
  // so a late caller gets no live pipe.
  EXPECT_FALSE(remote
                   .BindNewPipeAndPassReceiver(
                       base::SingleThreadTaskRunner::GetCurrentDefault())
                   .is_valid());
  EXPECT_FALSE(remote.is_bound());
}

TEST_F(GrammarReviewTest, CollectedSpellCheckerDropsItsReply) {
  checker_.set_mode(FakeGrammarChecker::Mode::kByHand);
  {
    // The second page uses the same broker, so its request arrives at the same checker. It lives
    // in an inner block because the page must be gone before the garbage collection below.
    auto other = std::make_unique<PageBuilder>();
    other->GetPage().GetSettings().SetKestrelGrammarAssistantEnabled(true);
    other->MainFrame().SetBrowserInterfaceBroker(&broker_);
    other->SetCaret(other->AddContentEditable(u"Another bad page.",
                                              gfx::Rect(0, 0, 400, 40)),
                    0);
    env_.FastForwardBy(Milliseconds(50));
    ASSERT_EQ(checker_.pending_count(), 1u);
  }
  ThreadHeap::Current().CollectGarbage();
  // The false result shows that the reply found no taker. Running the idle tasks afterwards gives
  // a leftover callback the chance to show itself.
  EXPECT_FALSE(checker_.Answer(0, true, FlagBad(u"Another bad page.")));
  env_.RunUntilIdle();
}

TEST_F(GrammarReviewTest, MarkerDescriptionsAndEmptyIssues) {
  // The three issues cover one case each: blank suggestions among real ones, a length of zero, and
  // no suggestions at all. They are given out of text order on purpose for the comparison below.
  checker_.set_rule(base::BindRepeating([](const String& text) {
    Vector<GrammarIssuePtr> issues;
    issues.push_back(Issue(4, 3, {"", "good", "", "fine"}));
    issues.push_back(Issue(8, 0, {"never"}));
    issues.push_back(Issue(0, 3, {}));
    return issues;
  }));
  Element* field = Field(u"One bad sentence.");
  EnterAndSettle(field);
  // Markers come back in text order, not answer order. Blank suggestions are left out and the rest
  // joined by a newline; an issue without suggestions is still marked, with an empty description.
  // The zero-length issue gets no marker and is not counted below.
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<MarkerView>{{u"One", u""}, {u"bad", u"good\nfine"}}));
  EXPECT_EQ(Spell().indicator()->issue_count(), 2);
}

TEST_F(GrammarReviewTest, GrammarMarkersStayOffSpellingErrors) {
  // The word list must be set before the edit whose spelling check uses it.
  Spell().GetSpellCheckRequester().Client().SetMisspelledWords({u"bad"});
  Element* field = Field(u"One bad sentence, one bad.");
  page_.SetCaret(field, 0);
  page_.Type(u" ");
  env_.FastForwardBy(base::Seconds(3));
  EXPECT_EQ(
      Markers()
          .MarkersIntersectingRange(EphemeralRange::RangeOfContents(*field),
                                    DocumentMarkerTypes::Spelling())
          .size(),
      2u);
  // The checker flags the same two words that the spelling check marks, and the spelling markers
  // win.
  EXPECT_TRUE(GrammarMarkers(field).empty());
}

TEST_F(GrammarReviewTest, SpellingRechecksKeepGrammarMarkers) {
  Element* field = Field(u"One bad sentence.");
  EnterAndSettle(field);
  ASSERT_EQ(GrammarMarkers(field).size(), 1u);
  Markers().RemoveMarkersInRange(EphemeralRange::RangeOfContents(*field),
                                 DocumentMarkerTypes::Grammar());
  // Puts the marker back without asking the checker, so the spelling check that follows has one to
  // keep. The count of 1 after it also shows that the marker is not doubled.
  Spell().ApplyGrammarMarkers(field, u"One bad sentence.");
  Spell().GetSpellCheckRequester().RequestCheckingFor(*field);
  EXPECT_EQ(GrammarMarkers(field).size(), 1u);
  // With the assistant off the engine's check clears both kinds.
  page_.GetPage().GetSettings().SetKestrelGrammarAssistantEnabled(false);
  Spell().GetSpellCheckRequester().RequestCheckingFor(*field);
  EXPECT_TRUE(GrammarMarkers(field).empty());
}

TEST_F(GrammarReviewTest, IgnoredTextIsNeverMarkedAgain) {
  Element* field = Field(u"A bad one.\n\nAnother bad one.");
  EnterAndSettle(field);
  ASSERT_EQ(GrammarMarkers(field).size(), 2u);
  // Units 2 to 5 are "bad" in the first paragraph. Ignoring goes by the text and not by the place,
  // so the second paragraph loses its marker too, and the issues leave the cached entries.
  Spell().IgnoreGrammarIssue(RangeOfTextOffsets(*field, 2, 5));
  EXPECT_TRUE(GrammarMarkers(field).empty());
  for (const auto& [key, entry] : Spell().result_cache())
    EXPECT_TRUE(entry.issues.empty());
  // A later answer flagging the same text marks nothing.
  page_.SetCaret(field, 10);
  // Typed at the end of the first paragraph, this changes its text and so brings a new answer,
  // which flags "bad" twice.
  page_.Type(u" So bad.");
  env_.FastForwardBy(base::Seconds(3));
  EXPECT_TRUE(GrammarMarkers(field).empty());
  // A collapsed range ignores nothing.
  Spell().IgnoreGrammarIssue(RangeOfTextOffsets(*field, 2, 2));
}

TEST_F(GrammarReviewTest, ReconcileAppliedSuggestion) {
  Element* field = Field(u"This is bad.\n\nThat is bad too.");
  EnterAndSettle(field);
  ASSERT_EQ(Spell().result_cache().size(), 2u);
  struct Case {
    const char* name;
    std::u16string new_text;
    bool matched;
  };
  // The field itself is not edited; Reconcile is just handed an old and a new text. In the first
  // row the new text is the old one with "bad" replaced by "good", in the second no cached
  // suggestion leads to it and the cache must stay as it was.
  const Case cases[] = {
      {"the suggestion applied to the first",
       u"This is good.\n\nThat is bad too.", true},
      {"text that no suggestion gives", u"This is fine.\n\nThat is bad too.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A pass with the caret in the second paragraph asks again for the
    // first when an earlier case re-keyed it.
    EnterAndSettle(field, 20);
    const String old_text = u"This is bad.\n\nThat is bad too.";
    Spell().ReconcileAppliedSuggestion(old_text, String(c.new_text));
    const auto& cache = Spell().result_cache();
    ASSERT_EQ(cache.size(), 2u);
    const String first =
        c.matched ? String(u"This is good.") : String(u"This is bad.");
    // Entries are found by the key of their text, so an applied suggestion has to move the entry
    // to a new key and update the text stored in it.
    auto it = cache.find(GrammarSegmentKey(first));
    ASSERT_NE(it, cache.end());
    EXPECT_EQ(it->second.text, first);
    EXPECT_EQ(it->second.issues.size(), c.matched ? 0u : 1u);
    auto second = cache.find(GrammarSegmentKey(u"That is bad too."));
    ASSERT_NE(second, cache.end());
    // "This is bad." has 12 units, so with the two line breaks the second paragraph starts at 14.
    // "good" is one unit longer than "bad", which moves it to 15.
    EXPECT_EQ(second->second.start, c.matched ? 15 : 14);
    EXPECT_EQ(second->second.issues.size(), 1u);
  }
}

TEST_F(GrammarReviewTest, AppliedSuggestionPatchesTheCacheWithoutAsking) {
  Element* field = Field(u"This is bad.\n\nThat is bad too.");
  EnterAndSettle(field);
  size_t sent = checker_.texts().size();
  // The flag must be set before the spelling check below, which then treats the changed text as a
  // known suggestion and not as an ordinary edit.
  Spell().MarkGrammarSuggestionApplied();
  size_t posts = PostCount();
  // The edit command's own selection change would clear the flag; the
  // suggestion controller marks it after that, as here.
  Text* first = ToTextOrNull(field->firstChild());
  first->setData(u"This is good.");
  // At unit 8, three units ("bad") became four ("good"). Setting the data directly bypasses the
  // edit command, so the markers have to be told about the change here.
  Markers().DidReplaceText(*first, 8, 3, 4);
  Spell().GetSpellCheckRequester().RequestCheckingFor(*field);
  // There is no 350 ms entry because the selection did not move in this test.
  EXPECT_EQ(TimerStarts(posts),
            (std::vector<std::string>{"RequestGrammarCheck 50"}));
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<MarkerView>{{u"bad", u"good"}}));
  env_.FastForwardBy(base::Seconds(3));
  // The text did change, yet nothing is sent: the cached entry was carried over to the corrected
  // sentence, so the forced pass finds both segments answered.
  EXPECT_EQ(checker_.texts().size(), sent);
}

// Offsets from the browser are untrusted: out-of-range issues stay cached
// but are never marked, matched or applied.
TEST_F(GrammarReviewTest, OutOfRangeIssuesNeitherCrashNorMark) {
  // Of the seven issues, just the last fits the 17 units of the text. The others have a negative
  // offset or length, overflow when offset and length are added, or run past the end, as 15 + 5 =
  // 20 does.
  checker_.set_rule(base::BindRepeating([](const String& text) {
    Vector<GrammarIssuePtr> issues;
    if (text.length() < 5)
      return issues;
    issues.push_back(Issue(-1, 3));
    issues.push_back(Issue(4, -2));
    issues.push_back(Issue(2147483647, 1));
    issues.push_back(Issue(1, 2147483647));
    // The smallest 32-bit integer, written as a subtraction because 2147483648 by itself does not
    // fit in an int.
    issues.push_back(Issue(-2147483647 - 1, -2147483647 - 1));
    issues.push_back(Issue(15, 5));
    issues.push_back(Issue(4, 3, {"good"}));
    return issues;
  }));
  Element* field = Field(u"One bad sentence.");
  EnterAndSettle(field);
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<MarkerView>{{u"bad", u"good"}}));
  Spell().IgnoreGrammarIssue(RangeOfTextOffsets(*field, 4, 7));
  // This is the text that would result if the issue at -1 with length 3 were clamped to units 0 to
  // 2: "On" replaced by "fix". It must not count as a match, or that issue would be dropped from
  // the cache.
  Spell().ReconcileAppliedSuggestion(Spell().current_text(),
                                     u"fixe bad sentence.");
  size_t kept = 0;
  for (const auto& [key, entry] : Spell().result_cache())
    kept += entry.issues.size();
  // Seven issues were cached and ignoring "bad" removed the one in range; the six others stay.
  EXPECT_EQ(kept, 6u);
  for (const GrammarSegment& segment : Spell().segment_queue())
    EXPECT_GE(segment.start, 0);
}

// Two texts with one key (found by a birthday search over this pattern)
// never share an answer.
TEST_F(GrammarReviewTest, EqualKeysNeverShareAnswers) {
  const String a = u"Review note 19765 is bad.";
  const String b = u"Review note 139418 is bad.";
  // Guards the premise: if the key function changes and these texts no longer collide, the test
  // stops here and needs a new pair.
  ASSERT_EQ(GrammarSegmentKey(a), GrammarSegmentKey(b));
  checker_.set_rule(base::BindRepeating([](const String& text) {
    Vector<GrammarIssuePtr> issues;
    // The first text has 25 units and the second 26, so only the first gets an issue. A marker on
    // the second would have to come from the first one's answer.
    if (text.length() == 25)
      issues.push_back(Issue(0, 6, {"A"}));
    return issues;
  }));
  Element* field = Field(a);
  EnterAndSettle(field);
  EXPECT_EQ(GrammarMarkers(field).size(), 1u);
  page_.ReplaceText(field, 0, 25, b);
  env_.FastForwardBy(base::Seconds(3));
  // Both texts were sent although their keys are equal, so a key match alone is not taken as a
  // cached answer; the stored text has to match too.
  EXPECT_EQ(Texts(checker_.texts()),
            (std::vector<std::u16string>{std::u16string(a.View()),
                                         std::u16string(b.View())}));
  EXPECT_TRUE(GrammarMarkers(field).empty());
}

TEST_F(GrammarReviewTest, BlankedFieldEndsClean) {
  Element* field = Field(u"One bad sentence.");
  EnterAndSettle(field);
  ASSERT_EQ(GrammarMarkers(field).size(), 1u);
  // Leaves nothing but blanks, so there is no segment to review and the old entries have to go.
  page_.ReplaceText(field, 0, 17, u"            ");
  env_.FastForwardBy(base::Seconds(3));
  EXPECT_TRUE(GrammarMarkers(field).empty());
  EXPECT_TRUE(Spell().result_cache().empty());
  EXPECT_TRUE(Spell().segment_keys().empty());
  // An empty review counts as finished without issues, so the badge stays visible and is not
  // hidden.
  EXPECT_EQ(BadgeState(), 2);
}

TEST_F(GrammarReviewTest, TextAreaFieldsAreReviewed) {
  HTMLTextAreaElement* area =
      page_.AddTextArea(u"A bad area text.", gfx::Rect(0, 0, 400, 80));
  EnterAndSettle(area);
  EXPECT_EQ(GrammarMarkers(area), (std::vector<MarkerView>{{u"bad", u"good"}}));
  // The markers lie in the inner editor, but the badge belongs to the text area itself.
  EXPECT_EQ(Spell().indicator()->element(), area);
}

TEST_F(GrammarReviewTest, EndOfEditingInATextInputHidesTheBadge) {
  Element* field = Field(u"One bad sentence.");
  HTMLInputElement* input =
      page_.AddTextInput(u"Some wrod here", gfx::Rect(0, 500, 200, 16));
  // Units 5 to 9 are "wrod". The marker gives the end of editing something to clear in the input.
  Markers().AddSpellingMarker(
      RangeOfTextOffsets(*input->InnerEditorElement(), 5, 9));
  EnterAndSettle(field);
  ASSERT_EQ(BadgeState(), 3);
  // Called for the input while the review still belongs to the other field: the badge goes and
  // lets go of its element, and the input's markers are cleared.
  Spell().DidEndEditingOnTextField(input);
  EXPECT_EQ(BadgeState(), 0);
  EXPECT_EQ(Spell().indicator()->element(), nullptr);
  EXPECT_EQ(
      Markers()
          .MarkersIntersectingRange(
              EphemeralRange::RangeOfContents(*input->InnerEditorElement()),
              DocumentMarkerTypes::SpellingAndGrammar())
          .size(),
      0u);
  // The field's own markers stay.
  EXPECT_EQ(GrammarMarkers(field).size(), 1u);
}

// A spell-check result for text that changed after it was asked for is
// not the engine's to accept: the review ignores it too.
TEST_F(GrammarReviewTest, StaleSpellCheckResultIsNotAccepted) {
  // The delay opens a gap between asking and answering, in which the test can change the text.
  Spell().GetSpellCheckRequester().Client().SetLatency(Milliseconds(20));
  Element* field = Field(u"One bad sentence");
  EnterAndSettle(field, 16);
  page_.Type(u"s");
  // The clock stands still, so the check for "One bad sentences" goes out but its answer, 20 ms
  // away, does not arrive yet.
  env_.RunUntilIdle();
  // The check is out; the text changes before it answers.
  Text* text = ToTextOrNull(field->firstChild());
  text->setData(u"One bad sentence!!");
  size_t posts = PostCount();
  env_.FastForwardBy(Milliseconds(20));
  EXPECT_TRUE(TimerStarts(posts).empty());
  // The review still holds the text from before the typed "s": neither that edit nor the direct
  // change got through to it.
  EXPECT_EQ(Spell().current_text(), "One bad sentence");
}

// Registers itself as the one global observer while it lives. The destructor sets the observer to
// null and does not restore an earlier one, so two of these must not overlap.
class RecordingObserver : public mojo::internal::ValidationErrorObserver {
 public:
  RecordingObserver() { mojo::internal::SetValidationErrorObserver(this); }
  ~RecordingObserver() override {
    mojo::internal::SetValidationErrorObserver(nullptr);
  }
  void OnValidationError(
      const mojo::internal::ValidationErrorReport& report) override {
    // Stores a copy, so the report can be examined after the callback has returned.
    reports.push_back(report);
  }
  std::vector<mojo::internal::ValidationErrorReport> reports;
};

// A reply of one issue with one suggestion "ok" lies at: params 24, issues
// array 48 (element pointer at 56), issue 64 (suggestions pointer at 80),
// suggestions array 88 (string pointer at 96), string 104 (bytes at 112).
std::vector<uint8_t> OneIssueReply(uint64_t request_id) {
  // A pointer on the wire is the distance from the pointer field to its target. The element
  // pointer at 56 holds 8 and leads to 64; the one at 80 holds 8 and leads to 88. The request id
  // is passed through so that the reply is matched to the waiting request.
  Vector<GrammarIssuePtr> issues;
  issues.push_back(Issue(4, 3, {"ok"}));
  return mojom::internal::SerializeCheckGrammarResponse(request_id, true,
                                                        issues)
      .TakeBytes();
}

// Overwrites bytes in place without changing the length; the offset is not checked against the
// vector, so offset plus sizeof(T) must fit. Callers name T explicitly because a bare 0 would be
// written as a four-byte int, half of a pointer field.
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t offset, T value) {
  mojo::internal::WriteScalar<T>(bytes.data(), offset, value);
}

// What the page does with each reply on the wire: a valid one is cached
// and marked; any other is reported, never reaches the review, closes the
// pipe and resets the review.
TEST_F(GrammarReviewTest, ReplyWireTable) {
  using mojo::internal::ValidationError;
  // The method is the number expected in the error report. It is 0 except in the row that changes
  // the method number.
  struct Case {
    const char* name;
    std::vector<uint8_t> (*reply)(uint64_t request_id);
    ValidationError error;
    uint32_t method = 0;
  };
  const Case cases[] = {
      {"empty issue array",
       [](uint64_t id) {
         return mojom::internal::SerializeCheckGrammarResponse(id, true, {})
             .TakeBytes();
       },
       ValidationError::kNone},
      {"one issue", &OneIssueReply, ValidationError::kNone},
      {"null issue",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // Zero is the wire form of a null pointer, which is not allowed for an array element
         // here.
         Put<uint64_t>(b, 56, 0);
         return b;
       },
       ValidationError::kUnexpectedNullPointer},
      {"null suggestions",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         Put<uint64_t>(b, 80, 0);
         return b;
       },
       ValidationError::kUnexpectedNullPointer},
      {"null string",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         Put<uint64_t>(b, 96, 0);
         return b;
       },
       ValidationError::kUnexpectedNullPointer},
      {"null issue array",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         Put<uint64_t>(b, 40, 0);
         return b;
       },
       ValidationError::kUnexpectedNullPointer},
      {"params of 32 bytes at version 0",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // The struct's size is at 24 and its version at 28. Version 0 has exactly one size, 24
         // bytes (24 to 48), so a larger size is refused as well.
         Put<uint32_t>(b, 24, 32);
         return b;
       },
       ValidationError::kUnexpectedStructHeader},
      {"params of 16 bytes at version 1",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // A newer version may be larger than the known struct but not smaller, and 16 is less
         // than 24.
         Put<uint32_t>(b, 24, 16);
         Put<uint32_t>(b, 28, 1);
         return b;
       },
       ValidationError::kUnexpectedStructHeader},
      {"issue of 16 bytes",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         Put<uint32_t>(b, 64, 16);
         return b;
       },
       ValidationError::kUnexpectedStructHeader},
      {"pointer past the message",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // 56 + 4096 = 4152, far behind the end of this small message.
         Put<uint64_t>(b, 56, 4096);
         return b;
       },
       ValidationError::kIllegalPointer},
      {"misaligned pointer",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // 80 + 12 = 92, which is inside the message but not a multiple of 8.
         Put<uint64_t>(b, 80, 12);
         return b;
       },
       ValidationError::kMisalignedObject},
      {"two issues on one struct",
       [](uint64_t id) {
         // With two elements the pointers lie at 56 and 64 and the first struct follows at 72. Two
         // pointers to one struct are refused because a stretch of memory may be claimed once.
         Vector<GrammarIssuePtr> issues;
         issues.push_back(Issue(0, 1, {}));
         issues.push_back(Issue(1, 1, {}));
         auto b =
             mojom::internal::SerializeCheckGrammarResponse(id, true, issues)
                 .TakeBytes();
         // Element 1 (at 64) aims at element 0's struct (at 72).
         Put<uint64_t>(b, 64, 8);
         return b;
       },
       ValidationError::kIllegalMemoryRange},
      {"issue array longer than its bytes",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // The array's byte size is at 48 and its element count at 52. Five pointers would need 8
         // + 40 = 48 bytes, while the array has 16.
         Put<uint32_t>(b, 52, 5);
         return b;
       },
       ValidationError::kUnexpectedArrayHeader},
      {"string longer than its bytes",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // The string's length is at 108. It now claims 100 bytes, but "ok" has two.
         Put<uint32_t>(b, 108, 100);
         return b;
       },
       ValidationError::kUnexpectedArrayHeader},
      {"unknown method",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // The method number is at 8. The report repeats the unknown number, which is why this row
         // expects method 1.
         Put<uint32_t>(b, 8, 1);
         return b;
       },
       ValidationError::kMessageHeaderUnknownMethod, 1},
      {"both flags",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // The value 3 sets the bit for a request that expects a response together with the bit
         // for a response, and a message can be just one of them.
         Put<uint32_t>(b, 12, 3);
         return b;
       },
       ValidationError::kMessageHeaderInvalidFlags},
      {"truncated",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // The suggestions array runs from 88 to 104, so cutting at 100 splits its string pointer.
         b.resize(100);
         return b;
       },
       ValidationError::kIllegalMemoryRange},
      {"invalid UTF-8",
       [](uint64_t id) {
         auto b = OneIssueReply(id);
         // The first byte of the string. 0xFF does not occur in UTF-8, so the layout passes
         // validation and the error appears later, when the string is converted.
         b[112] = 0xFF;
         return b;
       },
       ValidationError::kDeserializationFailed},
  };
  checker_.set_mode(FakeGrammarChecker::Mode::kRawBytes);
  int text_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new observer per row starts with an empty list, so reports from earlier rows cannot
    // satisfy a later one.
    RecordingObserver observer;
    checker_.set_raw_reply(base::BindRepeating(c.reply));
    // A new text each time, so that nothing is cached.
    Element* field =
        Field(u"Case number " + std::u16string(1, u'a' + text_number++));
    // After a row with an error the pipe is closed, so entering the next field also has to bind
    // the checker again.
    EnterAndSettle(field);
    if (c.error == ValidationError::kNone) {
      EXPECT_TRUE(observer.reports.empty());
      EXPECT_EQ(Spell().result_cache().size(), 1u);
      EXPECT_TRUE(Spell().grammar_checker_bound());
      EXPECT_FALSE(Spell().review_dirty());
    } else {
      // An ASSERT, because the next line reads the first report.
      ASSERT_EQ(observer.reports.size(), 1u);
      const auto& report = observer.reports[0];
      EXPECT_EQ(report.interface_name, "blink.mojom.KestrelGrammarChecker");
      EXPECT_EQ(report.method, c.method);
      EXPECT_TRUE(report.is_response);
      EXPECT_EQ(report.error, c.error);
      EXPECT_TRUE(Spell().result_cache().empty());
      EXPECT_TRUE(GrammarMarkers(field).empty());
      EXPECT_FALSE(Spell().grammar_checker_bound());
      EXPECT_TRUE(Spell().review_dirty());
      EXPECT_FALSE(Spell().request_in_flight());
    }
    // Leaves the page without a field or focus, so the next row's review starts by entering its
    // own field.
    page_.RemoveElement(field);
    page_.Blur();
  }
}

// Every marker the reviewed field gets lies inside it, whatever the
// answers say.
TEST_F(GrammarReviewTest, LoneSurrogatesKeepOffsetsAligned) {
  checker_.set_rule(base::BindRepeating([](const String& text) {
    Vector<GrammarIssuePtr> issues;
    // The surrogate arrived as U+FFFD, one unit for one.
    if (text.length() == 16 && text[1] == 0xFFFD)
      issues.push_back(Issue(3, 3, {"good"}));
    return issues;
  }));
  // The text has 16 units with an unpaired surrogate at 1 and "bad" at 3. The rule answers only if
  // the text it gets still has that length and U+FFFD in that place.
  Element* field = Field(u"a\xD800 bad surrogate");
  EnterAndSettle(field);
  // Offset 3 still names "bad" in the page's own text, because the replacement kept the number of
  // units the same.
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<MarkerView>{{u"bad", u"good"}}));
}

}  // namespace
}  // namespace blink
