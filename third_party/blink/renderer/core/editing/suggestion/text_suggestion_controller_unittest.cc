/*
 * Runs the controller and its backend against a fake browser, with mock time in place of the menu
 * timer's real delay. The usual path is a field whose grammar review has settled, a tap or a
 * walk-through, the timer running out, then an answer from the fake host over the backend's pipe.
 * Tests then read the text, the markers, the caret, the spell checker's cache and the requests the
 * fakes recorded. Messages cross pipes as tasks, so RunUntilIdle() or a time step stands between a
 * call and the check of its effect. Other tests look at the bytes of the messages and at which
 * requests are refused.
 */
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"
#include "platform/browser/grammar/fake_grammar_checker.h"
#include "platform/browser/suggestion/fake_text_suggestion_host.h"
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
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_backend_impl.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/frame/visual_viewport.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"

namespace blink {
namespace {

using kestrel_browser::FakeGrammarChecker;
using kestrel_browser::FakeTextSuggestionHost;

// Every "bad" is flagged, with "good" as its suggestion.
Vector<mojom::GrammarIssuePtr> FlagBad(const String& text) {
  Vector<mojom::GrammarIssuePtr> issues;
  // In "This is bad and this is bad too." the issues start at 8 and 24. Stepping by one unit is
  // enough, as the word cannot overlap itself.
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

// The offset of the first entry of a menu request's suggestion array.
size_t FirstMenuEntry(const uint8_t* data) {
  using mojo::internal::ReadScalar;
  // A pointer in a message is stored as the distance from its own place, so each value read is
  // added to the offset it was read from. The array's pointer is 32 bytes into the parameters of
  // both suggestion menus, and the array's 8-byte header comes before its entry pointers.
  const size_t params = mojo::kMessageHeaderSize;
  const size_t array = params + 32 + ReadScalar<uint64_t>(data, params + 32);
  return array + 8 + ReadScalar<uint64_t>(data, array + 8);
}

// A page whose frame reaches a fake grammar checker and a fake suggestion host through `broker_`.
// The backend is bound to the same host, so calls flow both ways as they do with a browser.
class TextSuggestionControllerTest : public testing::Test {
 protected:
  TextSuggestionControllerTest() {
    Settings& settings = page_.GetPage().GetSettings();
    settings.SetKestrelGrammarAssistantEnabled(true);
    settings.SetKestrelGrammarShowIndicator(true);
    // The fakes are on the broker before the frame gets it, so the page's first request for either
    // interface finds them.
    checker_.ServeOn(broker_);
    checker_.set_rule(base::BindRepeating(&FlagBad));
    host_.ServeOn(broker_);
    page_.MainFrame().SetBrowserInterfaceBroker(&broker_);
    backend_ =
        MakeGarbageCollected<TextSuggestionBackendImpl>(page_.MainFrame());
    // The opposite direction to the broker: the host keeps the calling end and the page receives.
    backend_->Bind(host_.BindBackend());
  }
  ~TextSuggestionControllerTest() override {
    // This body runs before the members are destroyed, so the heap's objects go while the task
    // environment, the broker and the fakes still exist.
    ThreadHeap::Current().DestroyAllForTesting();
  }

  SpellChecker& Spell() {
    return page_.MainFrame().DomWindow()->GetSpellChecker();
  }
  TextSuggestionController& Controller() {
    return page_.MainFrame().GetTextSuggestionController();
  }
  DocumentMarkerController& Markers() { return page_.GetDocument().Markers(); }

  Element* SettledField(const String& text) {
    Element* field = page_.AddContentEditable(text, gfx::Rect(0, 0, 800, 400));
    // Placing the caret starts the grammar review, and three seconds of mock time let it finish.
    // On return the markers and the cached result for the text are in place.
    page_.SetCaret(field, 0);
    env_.FastForwardBy(base::Seconds(3));
    return field;
  }

  int Caret(Element* field) {
    // An offset in the whole field's text, so it can be compared with positions in the string
    // literal.
    return TextOffsetOf(*field, page_.MainFrame().Selection().Start());
  }

  // The grammar markers of the field as (start, end) in its text.
  std::vector<std::pair<int, int>> GrammarMarkers(Element* field) {
    std::vector<std::pair<int, int>> out;
    // Marker offsets are relative to their text node, so both ends are converted to offsets in the
    // field.
    for (const auto& [node, marker] : Markers().MarkersIntersectingRange(
             EphemeralRange::RangeOfContents(*field),
             DocumentMarkerTypes::Grammar())) {
      out.emplace_back(
          TextOffsetOf(*field,
                       Position(node.Get(), int(marker->StartOffset()))),
          TextOffsetOf(*field, Position(node.Get(), int(marker->EndOffset()))));
    }
    return out;
  }

  size_t CachedIssues() {
    size_t count = 0;
    // Adds up the issues of all cached entries, so a stale entry left beside a new one would show
    // in the count.
    for (const auto& [key, entry] : Spell().result_cache())
      count += entry.issues.size();
    return count;
  }

  // The browser's menu timer runs out and it asks the page for the menu.
  void TimerRunsOut() {
    env_.FastForwardBy(FakeTextSuggestionHost::kMenuTimerDelay);
  }
  // A tap at `offset` of `field` and the menu it leads to.
  void TapAndWait(Element* field, int offset) {
    // The caret matters as much as the tap: the tap only starts the timer, and the menu then opens
    // for the marker around the selection.
    page_.SetCaret(field, offset);
    // A failed assertion here returns from this helper alone; the test that called it goes on.
    ASSERT_TRUE(Controller().SuggestionTapAtPosition(
        PositionAtTextOffset(*field, offset)));
    TimerRunsOut();
  }

  // Declared first, so it is built before the other members and destroyed after them, and tasks
  // they post have a place to run.
  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  BrowserInterfaceBrokerProxy broker_;
  FakeGrammarChecker checker_;
  FakeTextSuggestionHost host_;
  PageBuilder page_;
  // A persistent handle, since the fixture is not on the garbage-collected heap and an ordinary
  // member would not keep the backend alive.
  Persistent<TextSuggestionBackendImpl> backend_;
};

TEST_F(TextSuggestionControllerTest, TapAsksForTheTimerOnlyOnMarkedText) {
  Element* field = SettledField(u"This is bad and fine.");
  Markers().AddMarker(DocumentMarker::kSuggestion,
                      RangeOfTextOffsets(*field, 16, 20), String(u""));
  Markers().AddMarker(DocumentMarker::kSuggestion,
                      RangeOfTextOffsets(*field, 0, 4), String(u"That"));
  // Only empty entries: no suggestions either.
  Markers().AddMarker(DocumentMarker::kSuggestion,
                      RangeOfTextOffsets(*field, 20, 21), String(u"\n\n"));
  struct Case {
    const char* name;
    int offset;
    bool asks;
  };
  // The tap looks one unit either side. Offset 11 gives 10 to 12, which still meets the last
  // letter of "bad" at 8 to 11, while 13 gives 12 to 14 and misses it. Offset 21 is the end of the
  // text and is cut to 20 to 21, just the full stop with the empty entries.
  const Case cases[] = {
      {"grammar marker", 9, true},
      {"just after the marker", 11, true},
      {"unmarked", 13, false},
      {"suggestion marker without suggestions", 17, false},
      {"suggestion marker with suggestions", 2, true},
      {"suggestion marker with only empty entries", 21, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter runs on over the rows, so each row compares with its own start.
    const int before = host_.timer_requests();
    EXPECT_EQ(Controller().SuggestionTapAtPosition(
                  PositionAtTextOffset(*field, c.offset)),
              c.asks);
    // The request reaches the host as a task, so the count is read after the queue is empty. That
    // also makes the unchanged count of the refused rows meaningful.
    env_.RunUntilIdle();
    EXPECT_EQ(host_.timer_requests(), before + (c.asks ? 1 : 0));
  }
  // Not while a menu is open.
  TapAndWait(field, 9);
  ASSERT_TRUE(Controller().IsMenuOpen());
  EXPECT_FALSE(
      Controller().SuggestionTapAtPosition(PositionAtTextOffset(*field, 9)));
}

TEST_F(TextSuggestionControllerTest, MenuCarriesTheGrammarFlag) {
  Element* field = SettledField(u"Thsi is bad here.");
  // The empty lines must not become entries: two suggestions are expected from four lines.
  Markers().AddSpellingMarker(RangeOfTextOffsets(*field, 0, 4),
                              String(u"\nThis\n\nThis is"));
  struct Case {
    int caret;
    std::u16string marked;
    std::vector<std::u16string> suggestions;
    bool grammar;
  };
  // Caret 2 lies in the spelling marker at 0 to 4 and caret 9 in the grammar marker at 8 to 11, so
  // the two rows differ in the kind of marker that fills the menu.
  const Case cases[] = {
      {2, u"Thsi", {u"This", u"This is"}, false},
      {9, u"bad", {u"good"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret);
    TapAndWait(field, c.caret);
    ASSERT_FALSE(host_.menus().empty());
    const auto& menu = host_.menus().back();
    EXPECT_EQ(std::u16string(menu.marked_text.View()), c.marked);
    ASSERT_EQ(menu.suggestions.size(), c.suggestions.size());
    for (size_t i = 0; i < c.suggestions.size(); ++i) {
      EXPECT_EQ(std::u16string(menu.suggestions[i].suggestion.View()),
                c.suggestions[i]);
      EXPECT_EQ(menu.suggestions[i].is_grammar_issue, c.grammar);
    }
    EXPECT_TRUE(Controller().IsMenuOpen());
    // The dismissal comes back through the backend. It must clear the flag and the active marker,
    // or the next row's tap would be refused.
    ASSERT_TRUE(host_.DismissMenu());
    env_.RunUntilIdle();
    EXPECT_FALSE(Controller().IsMenuOpen());
    EXPECT_TRUE(Markers()
                    .MarkersIntersectingRange(
                        EphemeralRange::RangeOfContents(*field),
                        DocumentMarkerTypes(DocumentMarker::kActiveSuggestion))
                    .empty());
  }
  EXPECT_FALSE(host_.saw_bad_message());
}

// The suggestion record's bytes: 24 bytes, the flag in bit 0 of byte 16.
TEST_F(TextSuggestionControllerTest, SuggestionRecordBytes) {
  mojo::Message message =
      mojom::internal::SerializeShowSpellCheckSuggestionMenu(
          1.5, 2.5, String(u"bad"), {{String(u"good"), true}});
  const uint8_t* data = message.data();
  const size_t params = mojo::kMessageHeaderSize;
  // An 8-byte header, two 8-byte coordinates and the pointers to the text and to the suggestions
  // make 40 bytes.
  EXPECT_EQ(mojo::internal::ReadScalar<uint32_t>(data, params), 40u);
  const size_t array =
      params + 32 + mojo::internal::ReadScalar<uint64_t>(data, params + 32);
  // The array's header holds its size and then its number of elements, here one.
  EXPECT_EQ(mojo::internal::ReadScalar<uint32_t>(data, array + 4), 1u);
  const size_t entry =
      array + 8 + mojo::internal::ReadScalar<uint64_t>(data, array + 8);
  EXPECT_EQ(mojo::internal::ReadScalar<uint32_t>(data, entry), 24u);
  // The second word of the record's header is its version.
  EXPECT_EQ(mojo::internal::ReadScalar<uint32_t>(data, entry + 4), 0u);
  // Byte 16 follows the 8-byte header and the 8-byte string pointer. The seven bytes after it are
  // padding and must be zero.
  for (size_t i = 16; i < 24; ++i)
    EXPECT_EQ(data[entry + i], i == 16 ? 1 : 0) << i;
}

// The text suggestion menu's entry: 24 bytes, the marker's tag and the
// index before the string.
TEST_F(TextSuggestionControllerTest, TextSuggestionRecordBytes) {
  // A negative index shows that the field is written and read back as signed.
  mojo::Message message = mojom::internal::SerializeShowTextSuggestionMenu(
      1.5, 2.5, String(u"Thsi"), {{7, -2, String(u"This")}});
  const uint8_t* data = message.data();
  const size_t entry = FirstMenuEntry(data);
  EXPECT_EQ(mojo::internal::ReadScalar<uint32_t>(data, entry), 24u);
  EXPECT_EQ(mojo::internal::ReadScalar<int32_t>(data, entry + 8), 7);
  EXPECT_EQ(mojo::internal::ReadScalar<int32_t>(data, entry + 12), -2);
  // The tag and the index take bytes 8 to 15, so the string's pointer is at 16 and is counted from
  // there.
  const size_t text =
      entry + 16 + mojo::internal::ReadScalar<uint64_t>(data, entry + 16);
  EXPECT_EQ(mojo::internal::ReadScalar<uint32_t>(data, text + 4), 4u);
  // Reading the message back covers the other half: the deserializer has to agree with the layout
  // checked by hand above.
  std::optional<mojom::internal::TextSuggestionMenu> menu =
      mojom::internal::DeserializeShowTextSuggestionMenu(message);
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->suggestions.size(), 1u);
  EXPECT_EQ(menu->suggestions[0].marker_tag, 7);
  EXPECT_EQ(menu->suggestions[0].suggestion_index, -2);
  EXPECT_EQ(menu->suggestions[0].suggestion, String(u"This"));
}

// The browser's checks of the page's menu requests: each request as the
// page writes it passes; the engine's older 16-byte suggestion record, a
// null text, an unknown method or a reply flag does not.
TEST_F(TextSuggestionControllerTest, HostValidation) {
  using Host = mojom::TextSuggestionHost;
  using mojo::internal::ValidationError;
  const size_t params = mojo::kMessageHeaderSize;
  auto bytes_of = [](const mojo::Message& message) {
    return std::vector<uint8_t>(message.data(),
                                message.data() + message.size());
  };
  const std::vector<uint8_t> timer =
      bytes_of(mojom::internal::SerializeStartSuggestionMenuTimer());
  const std::vector<uint8_t> spelling =
      bytes_of(mojom::internal::SerializeShowSpellCheckSuggestionMenu(
          0, 0, String(u"bad"), {{String(u"good"), true}}));
  const std::vector<uint8_t> text =
      bytes_of(mojom::internal::SerializeShowTextSuggestionMenu(
          0, 0, String(u"bad"), {{1, 0, String(u"good")}}));
  const std::vector<uint8_t> review = bytes_of(
      mojom::internal::SerializeShowGrammarReviewMenu(0, 0, u"a", u"b"));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool valid;
  };
  // `bytes` with the scalar at `offset` overwritten by `value`.
  auto patched = [](std::vector<uint8_t> bytes, size_t offset, auto value) {
    // `bytes` is taken by value, so the valid original stays usable for other rows. The type of
    // `value` sets how many bytes are overwritten: uint32_t{16} replaces a record's size and
    // leaves its version alone.
    mojo::internal::WriteScalar<decltype(value)>(bytes.data(), offset, value);
    return bytes;
  };
  // The refused rows each change one scalar of a request that passes, so the refusal comes from
  // that change. In the message header the method is at byte 8 and the flags at byte 12; in the
  // review menu's parameters the pointer to the corrected text is at 32, and zero makes it null.
  const Case cases[] = {
      {"timer", timer, true},
      {"spell-check menu", spelling, true},
      {"text suggestion menu", text, true},
      {"grammar review menu", review, true},
      {"spell-check entry of 16 bytes",
       patched(spelling, FirstMenuEntry(spelling.data()), uint32_t{16}), false},
      {"text suggestion entry of 16 bytes",
       patched(text, FirstMenuEntry(text.data()), uint32_t{16}), false},
      {"null corrected text", patched(review, params + 32, uint64_t{0}), false},
      {"method 4", patched(timer, 8, uint32_t{4}), false},
      {"expects a reply", patched(timer, 12, mojo::kMessageExpectsResponse),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mojo::Message message{std::vector<uint8_t>(c.bytes)};
    mojo::internal::ValidationContext context(message.data(), message.size());
    mojo::internal::StructHeader header;
    // The header is claimed first in the context that the request's check goes on with. It must be
    // valid in the refused rows too, so that their failure comes from the check under test.
    ASSERT_EQ(context.ClaimStruct(0, &header), ValidationError::kNone);
    EXPECT_EQ(Host::kInfo.validate_request(message, &context) ==
                  ValidationError::kNone,
              c.valid);
  }
}

TEST_F(TextSuggestionControllerTest, WalkthroughOpensEachMarkerInTurn) {
  // Ignoring skips every issue of the same text: flag two different words.
  checker_.set_rule(base::BindRepeating([](const String& text) {
    Vector<mojom::GrammarIssuePtr> issues = FlagBad(text);
    // "wrong" is looked for once, which is enough for a text that holds it once.
    size_t at = text.Find(u"wrong");
    if (at != kNotFound) {
      auto issue = std::make_unique<mojom::GrammarIssue>();
      issue->offset = static_cast<int32_t>(at);
      issue->length = 5;
      issue->suggestions.push_back(String(u"right"));
      issues.push_back(std::move(issue));
    }
    return issues;
  }));
  Element* field = SettledField(u"This is bad and this is wrong too.");
  Spell().BeginGrammarWalkthrough();
  env_.RunUntilIdle();
  // Starting the walk-through moves the caret to the first issue and asks for the timer without a
  // tap from the test.
  EXPECT_EQ(host_.timer_requests(), 1);
  EXPECT_EQ(Caret(field), 8);
  // The menu comes only when the browser's timer has run out.
  env_.FastForwardBy(FakeTextSuggestionHost::kMenuTimerDelay -
                     base::Milliseconds(1));
  EXPECT_TRUE(host_.menus().empty());
  // Runs a whole delay more, which passes the one millisecond that was left.
  TimerRunsOut();
  ASSERT_EQ(host_.menus().size(), 1u);
  EXPECT_EQ(host_.menus().back().marked_text, String(u"bad"));

  // Ignore shows the next issue.
  ASSERT_TRUE(host_.IgnoreGrammarSuggestion());
  env_.RunUntilIdle();
  EXPECT_TRUE(Spell().walkthrough_active());
  // "wrong" starts at 24, and nothing was replaced, so its offset has not shifted.
  EXPECT_EQ(Caret(field), 24);
  EXPECT_EQ(host_.timer_requests(), 2);
  // The marker of the ignored "bad" is gone, while that of the next issue stays.
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<std::pair<int, int>>{{24, 29}}));
  TimerRunsOut();
  ASSERT_EQ(host_.menus().size(), 2u);
  EXPECT_EQ(host_.menus().back().marked_text, String(u"wrong"));

  // Dismissing ends the walk-through.
  ASSERT_TRUE(host_.DismissMenu());
  env_.RunUntilIdle();
  EXPECT_FALSE(Spell().walkthrough_active());
  EXPECT_FALSE(Controller().IsMenuOpen());
}

// Suggestion markers with suggestions come before the spelling marker
// under them: their menu lists at most the browser's number of entries,
// each naming its marker and index, and picking one replaces that
// marker's text.
TEST_F(TextSuggestionControllerTest, SuggestionMarkersComeFirst) {
  struct Case {
    const char* name;
    bool own_tag;
    int32_t index;
    const char16_t* text_after;
  };
  // The text changes only when both the tag and the index are known. The first marker has three
  // suggestions, so index 1 is its "This" and index 3 is past its end.
  const Case cases[] = {
      {"first marker's second", true, 1, u"This is fine here."},
      {"unknown index", true, 3, u"Thsi is fine here."},
      {"unknown tag", false, 0, u"Thsi is fine here."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element* field = SettledField(u"Thsi is fine here.");
    Markers().AddSpellingMarker(RangeOfTextOffsets(*field, 0, 4),
                                String(u"This"));
    // The caret at 3 looks at 2 to 4, which all four markers touch. This one has no suggestions
    // and must neither add an entry nor become the marked text.
    Markers().AddMarker(DocumentMarker::kSuggestion,
                        RangeOfTextOffsets(*field, 2, 6), String(u""));
    Markers().AddMarker(DocumentMarker::kSuggestion,
                        RangeOfTextOffsets(*field, 0, 4),
                        String(u"Thus\nThis\nTis"));
    Markers().AddMarker(DocumentMarker::kSuggestion,
                        RangeOfTextOffsets(*field, 3, 4), String(u"X\nY\nZ"));
    const size_t before = host_.text_menus().size();
    TapAndWait(field, 3);
    ASSERT_EQ(host_.text_menus().size(), before + 1);
    // The spelling marker's menu must not be sent as well, in this row or an earlier one.
    EXPECT_TRUE(host_.menus().empty());
    const auto& menu = host_.text_menus().back();
    EXPECT_EQ(menu.marked_text, String(u"Thsi"));
    ASSERT_EQ(menu.suggestions.size(),
              size_t{FakeTextSuggestionHost::kMaxSuggestions});
    // Three entries come from the first marker and two from the next; its "Z" is cut by the limit.
    // The indices start again at 0 with each marker.
    const std::u16string texts[] = {u"Thus", u"This", u"Tis", u"X", u"Y"};
    const int32_t indices[] = {0, 1, 2, 0, 1};
    for (size_t i = 0; i < menu.suggestions.size(); ++i) {
      EXPECT_EQ(std::u16string(menu.suggestions[i].suggestion.View()),
                texts[i]);
      EXPECT_EQ(menu.suggestions[i].suggestion_index, indices[i]);
      // Entries 0 to 2 share one tag and the later ones another, which is what lets the page tell
      // index 1 of one marker from index 1 of the other.
      EXPECT_EQ(menu.suggestions[i].marker_tag,
                menu.suggestions[i < 3 ? 0 : 3].marker_tag);
    }
    EXPECT_NE(menu.suggestions[0].marker_tag, menu.suggestions[3].marker_tag);
    // For the unknown tag, 1000 is added to a tag from the menu, so that no marker of the document
    // is expected to match.
    ASSERT_TRUE(host_.ApplyTextSuggestion(
        c.own_tag ? menu.suggestions[0].marker_tag
                  : menu.suggestions[3].marker_tag + 1000,
        c.index));
    env_.RunUntilIdle();
    EXPECT_EQ(String(PlainText(EphemeralRange::RangeOfContents(*field))),
              String(c.text_after));
    // The menu closes even when nothing was replaced, so a bad answer does not leave the
    // controller refusing taps.
    EXPECT_FALSE(Controller().IsMenuOpen());
    // The field goes, and the focus with it, so the next row starts without these markers.
    page_.RemoveElement(field);
    page_.Blur();
  }
  EXPECT_FALSE(host_.saw_bad_message());
}

// What the spell-check menu offers: the marker's own suggestions, else the
// platform spell checker's while the grammar assistant or a marker gesture
// is on; grammar markers' entries carry the flag.
TEST_F(TextSuggestionControllerTest, MenuContents) {
  Element* field = SettledField(u"Thsi is fine here.");
  WordListTextCheckClient& client = Spell().GetSpellCheckRequester().Client();
  // The platform's checker knows the word and has suggestions for it in all rows, so an empty menu
  // means that it was not asked.
  client.SetMisspelledWords({u"Thsi"});
  client.SetSuggestions(u"Thsi", {u"This", u"Thus"});
  const std::vector<std::u16string> platform = {u"This", u"Thus"};
  struct Case {
    const char* name;
    bool assistant;
    int32_t action;
    bool grammar;
    const char16_t* description;
    std::vector<std::u16string> expected;
  };
  // A menu without entries is expected only where the marker has none of its own, the assistant is
  // off and the gesture value is outside 1 to 3. In the last row the settings are off as well, but
  // the marker's own suggestion needs no setting.
  const Case cases[] = {
      {"assistant off, value 0", false, 0, false, u"", {}},
      {"assistant off, unknown value", false, 7, false, u"", {}},
      {"assistant on", true, 0, false, u"", platform},
      {"value 1", false, 1, false, u"", platform},
      {"value 2", false, 2, false, u"", platform},
      {"value 3", false, 3, false, u"", platform},
      {"the marker's own first", true, 0, false, u"\nTsih\n", {u"Tsih"}},
      {"grammar marker", true, 0, true, u"", platform},
      {"grammar marker, own", false, 0, true, u"Thus", {u"Thus"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings& settings = page_.GetPage().GetSettings();
    settings.SetKestrelGrammarAssistantEnabled(c.assistant);
    settings.SetKestrelGrammarMarkerAction(c.action);
    // Markers of the row before would otherwise be found first and fill the menu.
    Markers().RemoveMarkersInRange(EphemeralRange::RangeOfContents(*field),
                                   DocumentMarkerTypes::SpellingAndGrammar());
    // The caret first, and the review it starts settled: the review puts
    // back its own grammar markers.
    page_.SetCaret(field, 2);
    env_.FastForwardBy(base::Seconds(3));
    if (c.grammar) {
      // Added after the review has settled, and the tap follows without a time step, so this is
      // the marker that the menu is built from.
      Markers().AddGrammarMarker(RangeOfTextOffsets(*field, 0, 4),
                                 String(c.description));
    } else {
      Markers().AddSpellingMarker(RangeOfTextOffsets(*field, 0, 4),
                                  String(c.description));
    }
    const size_t before = host_.menus().size();
    ASSERT_TRUE(
        Controller().SuggestionTapAtPosition(PositionAtTextOffset(*field, 2)));
    TimerRunsOut();
    // The menu is sent in all rows, also in those where no entry is expected.
    ASSERT_EQ(host_.menus().size(), before + 1);
    const auto& menu = host_.menus().back();
    EXPECT_EQ(menu.marked_text, String(u"Thsi"));
    std::vector<std::u16string> got;
    for (const mojom::SpellCheckSuggestion& suggestion : menu.suggestions) {
      got.emplace_back(suggestion.suggestion.View());
      // The flag depends on the marker alone: the platform's suggestions carry it too when they
      // stand under a grammar marker.
      EXPECT_EQ(suggestion.is_grammar_issue, c.grammar);
    }
    EXPECT_EQ(got, c.expected);
    ASSERT_TRUE(host_.DismissMenu());
    env_.RunUntilIdle();
  }
  EXPECT_FALSE(host_.saw_bad_message());
}

// Menu points travel from the frame to the root frame (through a child
// frame's place and its parent's scroll) and then into the visual
// viewport (moved and zoomed).
TEST_F(TextSuggestionControllerTest, MenuPointsAreInTheVisualViewport) {
  // The scroll, the viewport's place and its zoom all differ from their neutral values, so a
  // conversion left out or done in the wrong order changes the expected numbers.
  page_.SetScrollOffset({0, 30});
  page_.GetPage().GetVisualViewport().SetLocation(10, 8);
  page_.GetPage().GetVisualViewport().SetScale(2);

  // The spell-check menu opens at the foot of the caret: offset 2 of a
  // field at (40, 100) is document point (56, 116), (56, 86) in the
  // frame.
  Element* field = page_.AddContentEditable(u"Thsi is fine here.",
                                            gfx::Rect(40, 100, 400, 40));
  Markers().AddSpellingMarker(RangeOfTextOffsets(*field, 0, 4),
                              String(u"This"));
  TapAndWait(field, 2);
  ASSERT_EQ(host_.menus().size(), 1u);
  // From (56, 86) in the frame: 56 less the viewport's 10, times 2, is 92, and 86 less 8, times 2,
  // is 156.
  EXPECT_EQ(host_.menus().back().caret_x, 92);
  EXPECT_EQ(host_.menus().back().caret_y, 156);

  // (10, 20) in a child frame placed at (100, 50): (110, 40) in the root
  // frame, (200, 64) in the visual viewport.
  LocalFrame* child = page_.AddLocalChildFrame();
  // The child frame needs the broker set on it as well, since its own controller connects its own
  // remote.
  child->SetBrowserInterfaceBroker(&broker_);
  child->SetOffsetInParent({100, 50});
  // Child point 20 down, plus the frame's 50, less the parent's scroll of 30, gives 40. Taking off
  // the viewport's (10, 8) from (110, 40) and doubling gives (200, 64).
  child->GetTextSuggestionController().RequestGrammarReviewMenu(
      10, 20, String(u"Teh"), String(u"The"));
  env_.RunUntilIdle();
  ASSERT_EQ(host_.review_menu_bytes().size(), 1u);
  // The text's pointer is at 24 in the parameters and points 16 on, to 40, right behind them. Its
  // string takes 11 bytes, padded to 16, so the second string starts at 56, which is 24 on from
  // the pointer at 32.
  const std::vector<uint8_t> golden = {
      // Message header: 24 bytes, version 0, method 3, no flags, id 0.
      24, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,  //
      0, 0, 0, 0, 0, 0, 0, 0,                           //
      // Parameters: 40 bytes, version 0.
      40, 0, 0, 0, 0, 0, 0, 0,       //
      0, 0, 0, 0, 0, 0, 0x69, 0x40,  // x = 200.0
      0, 0, 0, 0, 0, 0, 0x50, 0x40,  // y = 64.0
      16, 0, 0, 0, 0, 0, 0, 0,       // text, 16 bytes on
      24, 0, 0, 0, 0, 0, 0, 0,       // corrected_text, 24 on
      11, 0, 0, 0, 3, 0, 0, 0,       // "Teh": 11 bytes, 3 units
      'T', 'e', 'h', 0, 0, 0, 0, 0,  //
      11, 0, 0, 0, 3, 0, 0, 0,       // "The"
      'T', 'h', 'e', 0, 0, 0, 0, 0,  //
  };
  EXPECT_EQ(host_.review_menu_bytes()[0], golden);
  EXPECT_FALSE(host_.saw_bad_message());
}

// The grammar review menu carries the field's text and its whole-field
// correction, or an empty string when nothing would change; an unavailable
// controller sends nothing.
TEST_F(TextSuggestionControllerTest, ReviewMenuTexts) {
  struct Case {
    const char16_t* text;
    bool spelling;
    const char16_t* corrected;
  };
  // In the first row the correction joins two sources: the spelling marker's first suggestion,
  // "The" rather than "Ten", and "good" from the grammar rule. The second row has the same
  // misspelling without a marker and nothing flagged, so nothing would change and the correction
  // is empty.
  const Case cases[] = {
      {u"Teh puppy bad", true, u"The puppy good"},
      {u"Teh puppy fine", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.text).Utf8());
    Element* field = SettledField(c.text);
    if (c.spelling) {
      Markers().AddSpellingMarker(RangeOfTextOffsets(*field, 0, 3),
                                  String(u"The\nTen"));
    }
    const String text = PlainText(EphemeralRange::RangeOfContents(*field));
    Controller().RequestGrammarReviewMenu(
        0, 0, text, Spell().BuildGrammarCorrectedText(field));
    env_.RunUntilIdle();
    ASSERT_FALSE(host_.review_menus().empty());
    EXPECT_EQ(host_.review_menus().back().text, String(c.text));
    // The comparison is with an empty string, as the message carries no null for this text.
    EXPECT_EQ(host_.review_menus().back().corrected_text, String(c.corrected));
    page_.RemoveElement(field);
    page_.Blur();
  }
  const size_t sent = host_.review_menus().size();
  // Detaching makes the controller unavailable, so the request must end before it reaches the host
  // and the count stays the same.
  page_.MainFrame().Detach();
  Controller().RequestGrammarReviewMenu(0, 0, String(u"x"), String());
  env_.RunUntilIdle();
  EXPECT_EQ(host_.review_menus().size(), sent);
}

// Applying a grammar suggestion from the walk-through patches the cache
// instead of asking again; anything else is an ordinary edit.
TEST_F(TextSuggestionControllerTest, ApplyEndToEnd) {
  struct Case {
    const char* name;
    bool move_caret;
    bool sent_again;
    size_t issues;
  };
  // Both rows end with one issue, but get there differently. In the first the cached result is
  // patched and the checker is not asked; in the second the moved caret makes it an ordinary edit
  // and the whole text is sent again.
  const Case cases[] = {
      {"grammar suggestion", false, false, 1},
      {"caret moved before the spell check", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element* field = SettledField(u"This is bad and this is bad too.");
    // Two issues, at 8 and 24, so one is left over after the first is replaced.
    ASSERT_EQ(CachedIssues(), 2u);
    Spell().BeginGrammarWalkthrough();
    TimerRunsOut();
    ASSERT_TRUE(Controller().IsMenuOpen());
    // Taken before the replacement, so that a later request can be told from those of the first
    // review.
    const size_t sent = checker_.texts().size();
    // The spell check of the replaced text answers a little later, so the
    // caret can move before it does.
    Spell().GetSpellCheckRequester().Client().SetLatency(
        base::Milliseconds(20));
    // Sent through the host, so the backend and the controller's whole apply sequence run as they
    // do for a user's pick.
    ASSERT_TRUE(host_.ApplySpellCheckSuggestion(String(u"good")));
    env_.RunUntilIdle();
    EXPECT_EQ(String(PlainText(EphemeralRange::RangeOfContents(*field))),
              String(u"This is good and this is bad too."));
    // The walk-through moved on to the next issue, already shifted.
    EXPECT_EQ(Caret(field), 25);
    if (c.move_caret)
      page_.SetCaret(field, 2);
    // Long enough for the delayed spell check and for any new grammar review, so a text sent again
    // by mistake would be counted.
    env_.FastForwardBy(base::Seconds(3));
    EXPECT_EQ(checker_.texts().size(), sent + (c.sent_again ? 1 : 0));
    EXPECT_EQ(CachedIssues(), c.issues);
    // The entry now holds the replaced text.
    ASSERT_EQ(Spell().result_cache().size(), 1u);
    EXPECT_EQ(Spell().result_cache().begin()->second.text,
              String(u"This is good and this is bad too."));
    EXPECT_EQ(GrammarMarkers(field),
              (std::vector<std::pair<int, int>>{{25, 28}}));
    // Ends the walk-through, which would otherwise still be running when the field is removed.
    ASSERT_TRUE(host_.DismissMenu());
    env_.RunUntilIdle();
    // The client belongs to the page and is shared by the rows, so its latency is put back for the
    // next field.
    Spell().GetSpellCheckRequester().Client().SetLatency(base::TimeDelta());
    page_.RemoveElement(field);
    page_.Blur();
  }
}

TEST_F(TextSuggestionControllerTest, SpellingSuggestionIsAnEdit) {
  Element* field = SettledField(u"Thsi is bad here.");
  // The walk-through starts at this spelling marker, which lies before the grammar issue at 8.
  Markers().AddSpellingMarker(RangeOfTextOffsets(*field, 0, 4),
                              String(u"This is"));
  Spell().BeginGrammarWalkthrough();
  TimerRunsOut();
  ASSERT_EQ(host_.menus().size(), 1u);
  const size_t sent = checker_.texts().size();
  // Called directly rather than through the host, so that the markers can be read before any task
  // has run.
  Controller().ApplySpellCheckSuggestionWithGrammarResume(String(u"This is"));
  // The grammar marker moved with its text and was not rebuilt from the
  // unshifted cache.
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<std::pair<int, int>>{{11, 14}}));
  env_.RunUntilIdle();
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<std::pair<int, int>>{{11, 14}}));
  env_.FastForwardBy(base::Seconds(3));
  // The cache cannot be patched for a spelling change, so the text goes to the grammar checker
  // once more.
  EXPECT_EQ(checker_.texts().size(), sent + 1);
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<std::pair<int, int>>{{11, 14}}));
}

TEST_F(TextSuggestionControllerTest, UnavailableControllerIgnoresRequests) {
  Element* field = SettledField(u"This is bad and fine.");
  // A menu is open when the frame goes away, so the calls below have state that they could wrongly
  // change.
  TapAndWait(field, 9);
  ASSERT_TRUE(Controller().IsMenuOpen());
  page_.MainFrame().Detach();
  EXPECT_FALSE(Controller().IsAvailable());
  Controller().CloseSuggestionMenuAndResumeGrammar();
  Controller().IgnoreGrammarSuggestionAtSelection();
  // Closing returned early, so the flag still has its old value. The refused tap that follows
  // would fail on the missing context even without it.
  EXPECT_TRUE(Controller().IsMenuOpen());
  EXPECT_FALSE(
      Controller().SuggestionTapAtPosition(PositionAtTextOffset(*field, 9)));
}

// The browser's calls arrive over the backend's pipe: what each request
// does, and which requests the interface's checks refuse (closing the
// pipe).
TEST_F(TextSuggestionControllerTest, BackendDispatchAndValidation) {
  using Backend = mojom::TextSuggestionBackend;
  struct Case {
    const char* name;
    uint32_t method;
    uint32_t flags;
    uint32_t size;
    bool accepted;
  };
  // The size is that of the parameter struct: 8 is the bare header, and 16 leaves room for one
  // int32 with padding, for two int32 values or for a string's pointer. Methods without parameters
  // must come with exactly 8 here, and a known method is refused if it asks for a reply.
  const Case cases[] = {
      {"StartGrammarReview", Backend::kStartGrammarReviewMethod, 0, 8, true},
      {"IgnoreGrammarSuggestion", Backend::kIgnoreGrammarSuggestionMethod, 0, 8,
       true},
      {"OnSuggestionMenuClosed", Backend::kOnSuggestionMenuClosedMethod, 0, 8,
       true},
      {"DeleteActiveSuggestionRange",
       Backend::kDeleteActiveSuggestionRangeMethod, 0, 8, true},
      {"timeout with its int32", Backend::kSuggestionMenuTimeoutCallbackMethod,
       0, 16, true},
      {"text suggestion with its tag and index",
       Backend::kApplyTextSuggestionMethod, 0, 16, true},
      {"text suggestion without them", Backend::kApplyTextSuggestionMethod, 0,
       8, false},
      {"method 8", 8, 0, 8, false},
      {"method 4096", 4096, 0, 8, false},
      {"6 with 16 bytes", Backend::kStartGrammarReviewMethod, 0, 16, false},
      {"7 with 16 bytes", Backend::kIgnoreGrammarSuggestionMethod, 0, 16,
       false},
      {"6 expecting a reply", Backend::kStartGrammarReviewMethod,
       mojo::kMessageExpectsResponse, 8, false},
      {"7 expecting a reply", Backend::kIgnoreGrammarSuggestionMethod,
       mojo::kMessageExpectsResponse, 8, false},
      {"timeout without its int32",
       Backend::kSuggestionMenuTimeoutCallbackMethod, 0, 8, false},
      {"apply without its string", Backend::kApplySpellCheckSuggestionMethod, 0,
       16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused request closes the pipe, and Bind() ignores a second receiver while one is bound,
    // so each row gets a new backend and a new pipe.
    backend_ =
        MakeGarbageCollected<TextSuggestionBackendImpl>(page_.MainFrame());
    backend_->Bind(host_.BindBackend());
    mojo::Message message(c.method, c.flags, 1);
    // The struct is only given its size and version, so the last row's string pointer is never set
    // and the request is refused for that.
    message.payload_buffer()->AllocateStruct(c.size, 0);
    ASSERT_TRUE(host_.SendRaw(
        std::vector<uint8_t>(message.data(), message.data() + message.size())));
    env_.RunUntilIdle();
    // A closed pipe is the sign of a refusal, seen once the message has been handled.
    EXPECT_EQ(host_.backend_connected(), c.accepted);
  }
}

TEST_F(TextSuggestionControllerTest, BackendReviewNowAndIgnore) {
  // Two different words, because ignoring one issue also skips the others with the same text.
  checker_.set_rule(base::BindRepeating([](const String& text) {
    Vector<mojom::GrammarIssuePtr> issues = FlagBad(text);
    size_t at = text.Find(u"wrong");
    if (at != kNotFound) {
      auto issue = std::make_unique<mojom::GrammarIssue>();
      issue->offset = static_cast<int32_t>(at);
      issue->length = 5;
      issue->suggestions.push_back(String(u"right"));
      issues.push_back(std::move(issue));
    }
    return issues;
  }));
  Element* field = SettledField(u"This is bad and this is wrong too.");
  const size_t sent = checker_.texts().size();
  // Behind both issues, so a walk-through that started from the caret instead of the field's start
  // would not stop at 8.
  page_.SetCaret(field, 30);
  ASSERT_TRUE(host_.StartGrammarReview());
  env_.RunUntilIdle();
  // Asked again at once, and the walk-through starts at the field's start.
  EXPECT_EQ(checker_.texts().size(), sent + 1);
  EXPECT_TRUE(Spell().walkthrough_active());
  EXPECT_EQ(Caret(field), 8);
  TimerRunsOut();
  ASSERT_EQ(host_.menus().size(), 1u);
  ASSERT_TRUE(host_.IgnoreGrammarSuggestion());
  env_.RunUntilIdle();
  EXPECT_TRUE(Spell().walkthrough_active());
  // Ignoring moves the walk-through on to "wrong" at 24, and only that marker is left.
  EXPECT_EQ(Caret(field), 24);
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<std::pair<int, int>>{{24, 29}}));
  EXPECT_TRUE(host_.backend_connected());

  // Nothing for a destroyed window.
  page_.MainFrame().Detach();
  // The result is not checked, since what counts is that no further text reaches the checker.
  host_.StartGrammarReview();
  env_.RunUntilIdle();
  EXPECT_EQ(checker_.texts().size(), sent + 1);
}

}  // namespace
}  // namespace blink
