#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"

#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/system/message_pipe.h"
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
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_backend_impl.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"

namespace blink {
namespace {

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

class TextSuggestionControllerTest : public testing::Test {
 protected:
  TextSuggestionControllerTest() {
    Settings& settings = page_.GetPage().GetSettings();
    settings.SetKestrelGrammarAssistantEnabled(true);
    settings.SetKestrelGrammarShowIndicator(true);
    checker_.ServeOn(broker_);
    checker_.set_rule(base::BindRepeating(&FlagBad));
    host_.ServeOn(broker_);
    page_.MainFrame().SetBrowserInterfaceBroker(&broker_);
  }
  ~TextSuggestionControllerTest() override {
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
    page_.SetCaret(field, 0);
    env_.FastForwardBy(base::Seconds(3));
    return field;
  }

  int Caret(Element* field) {
    return TextOffsetOf(*field, page_.MainFrame().Selection().Start());
  }

  // The grammar markers of the field as (start, end) in its text.
  std::vector<std::pair<int, int>> GrammarMarkers(Element* field) {
    std::vector<std::pair<int, int>> out;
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
    for (const auto& [key, entry] : Spell().result_cache())
      count += entry.issues.size();
    return count;
  }

  // The browser's menu timer ran out.
  void TimerRunsOut() {
    env_.RunUntilIdle();
    Controller().OpenMarkerSuggestionMenu();
    env_.RunUntilIdle();
  }

  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  BrowserInterfaceBrokerProxy broker_;
  FakeGrammarChecker checker_;
  FakeTextSuggestionHost host_;
  PageBuilder page_;
};

TEST_F(TextSuggestionControllerTest, TapAsksForTheTimerOnlyOnMarkedText) {
  Element* field = SettledField(u"This is bad and fine.");
  Markers().AddMarker(DocumentMarker::kSuggestion,
                      RangeOfTextOffsets(*field, 16, 20), String(u""));
  Markers().AddMarker(DocumentMarker::kSuggestion,
                      RangeOfTextOffsets(*field, 0, 4), String(u"That"));
  struct Case {
    const char* name;
    int offset;
    bool asks;
  };
  const Case cases[] = {
      {"grammar marker", 9, true},
      {"just after the marker", 11, true},
      {"unmarked", 13, false},
      {"suggestion marker without suggestions", 17, false},
      {"suggestion marker with suggestions", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = host_.timer_requests();
    EXPECT_EQ(Controller().SuggestionTapAtPosition(
                  PositionAtTextOffset(*field, c.offset)),
              c.asks);
    env_.RunUntilIdle();
    EXPECT_EQ(host_.timer_requests(), before + (c.asks ? 1 : 0));
  }
  // Not while a menu is open.
  page_.SetCaret(field, 9);
  TimerRunsOut();
  ASSERT_TRUE(Controller().IsMenuOpen());
  EXPECT_FALSE(
      Controller().SuggestionTapAtPosition(PositionAtTextOffset(*field, 9)));
}

TEST_F(TextSuggestionControllerTest, MenuCarriesTheGrammarFlag) {
  Element* field = SettledField(u"Thsi is bad here.");
  Markers().AddSpellingMarker(RangeOfTextOffsets(*field, 0, 4),
                              String(u"\nThis\n\nThis is"));
  struct Case {
    int caret;
    std::u16string marked;
    std::vector<std::u16string> suggestions;
    bool grammar;
  };
  const Case cases[] = {
      {2, u"Thsi", {u"This", u"This is"}, false},
      {9, u"bad", {u"good"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret);
    page_.SetCaret(field, c.caret);
    TimerRunsOut();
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
    Controller().CloseSuggestionMenuAndResumeGrammar();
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
  EXPECT_EQ(mojo::internal::ReadScalar<uint32_t>(data, params), 40u);
  const size_t array =
      params + 32 + mojo::internal::ReadScalar<uint64_t>(data, params + 32);
  EXPECT_EQ(mojo::internal::ReadScalar<uint32_t>(data, array + 4), 1u);
  const size_t entry =
      array + 8 + mojo::internal::ReadScalar<uint64_t>(data, array + 8);
  EXPECT_EQ(mojo::internal::ReadScalar<uint32_t>(data, entry), 24u);
  EXPECT_EQ(mojo::internal::ReadScalar<uint32_t>(data, entry + 4), 0u);
  for (size_t i = 16; i < 24; ++i)
    EXPECT_EQ(data[entry + i], i == 16 ? 1 : 0) << i;
}

TEST_F(TextSuggestionControllerTest, WalkthroughOpensEachMarkerInTurn) {
  // Ignoring skips every issue of the same text: flag two different words.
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
  Spell().BeginGrammarWalkthrough();
  env_.RunUntilIdle();
  EXPECT_EQ(host_.timer_requests(), 1);
  EXPECT_EQ(Caret(field), 8);
  TimerRunsOut();
  ASSERT_EQ(host_.menus().size(), 1u);

  // Ignore shows the next issue.
  Controller().IgnoreGrammarSuggestionAtSelection();
  env_.RunUntilIdle();
  EXPECT_TRUE(Spell().walkthrough_active());
  EXPECT_EQ(Caret(field), 24);
  EXPECT_EQ(host_.timer_requests(), 2);
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<std::pair<int, int>>{{24, 29}}));

  // Dismissing ends the walk-through.
  TimerRunsOut();
  Controller().CloseSuggestionMenuAndResumeGrammar();
  EXPECT_FALSE(Spell().walkthrough_active());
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
  const Case cases[] = {
      {"grammar suggestion", false, false, 1},
      {"caret moved before the spell check", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element* field = SettledField(u"This is bad and this is bad too.");
    ASSERT_EQ(CachedIssues(), 2u);
    Spell().BeginGrammarWalkthrough();
    TimerRunsOut();
    const size_t sent = checker_.texts().size();
    Controller().ApplySpellCheckSuggestionWithGrammarResume(String(u"good"));
    EXPECT_EQ(String(PlainText(EphemeralRange::RangeOfContents(*field))),
              String(u"This is good and this is bad too."));
    // The walk-through moved on to the next issue, already shifted.
    EXPECT_EQ(Caret(field), 25);
    if (c.move_caret)
      page_.SetCaret(field, 2);
    env_.FastForwardBy(base::Seconds(3));
    EXPECT_EQ(checker_.texts().size(), sent + (c.sent_again ? 1 : 0));
    EXPECT_EQ(CachedIssues(), c.issues);
    EXPECT_EQ(GrammarMarkers(field),
              (std::vector<std::pair<int, int>>{{25, 28}}));
    Controller().CloseSuggestionMenuAndResumeGrammar();
    page_.RemoveElement(field);
    page_.Blur();
  }
}

TEST_F(TextSuggestionControllerTest, SpellingSuggestionIsAnEdit) {
  Element* field = SettledField(u"Thsi is bad here.");
  Markers().AddSpellingMarker(RangeOfTextOffsets(*field, 0, 4),
                              String(u"This is"));
  Spell().BeginGrammarWalkthrough();
  TimerRunsOut();
  ASSERT_EQ(host_.menus().size(), 1u);
  const size_t sent = checker_.texts().size();
  Controller().ApplySpellCheckSuggestionWithGrammarResume(String(u"This is"));
  // The grammar marker moved with its text and was not rebuilt from the
  // unshifted cache.
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<std::pair<int, int>>{{11, 14}}));
  env_.RunUntilIdle();
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<std::pair<int, int>>{{11, 14}}));
  env_.FastForwardBy(base::Seconds(3));
  EXPECT_EQ(checker_.texts().size(), sent + 1);
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<std::pair<int, int>>{{11, 14}}));
}

TEST_F(TextSuggestionControllerTest, UnavailableControllerIgnoresRequests) {
  Element* field = SettledField(u"This is bad and fine.");
  page_.SetCaret(field, 9);
  TimerRunsOut();
  ASSERT_TRUE(Controller().IsMenuOpen());
  page_.MainFrame().Detach();
  EXPECT_FALSE(Controller().IsAvailable());
  Controller().CloseSuggestionMenuAndResumeGrammar();
  Controller().IgnoreGrammarSuggestionAtSelection();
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
    Persistent<TextSuggestionBackendImpl> backend =
        MakeGarbageCollected<TextSuggestionBackendImpl>(page_.MainFrame());
    mojo::MessagePipe pipe;
    backend->Bind(mojo::PendingReceiver<Backend>(std::move(pipe.handle1)));
    mojo::Message message(c.method, c.flags, 1);
    message.payload_buffer()->AllocateStruct(c.size, 0);
    ASSERT_TRUE(pipe.handle0.WriteMessage(
        std::vector<uint8_t>(message.data(), message.data() + message.size())));
    env_.RunUntilIdle();
    EXPECT_EQ(pipe.handle0.PeerIsOpen(), c.accepted);
  }
}

TEST_F(TextSuggestionControllerTest, BackendReviewNowAndIgnore) {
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
  Persistent<TextSuggestionBackendImpl> backend =
      MakeGarbageCollected<TextSuggestionBackendImpl>(page_.MainFrame());
  mojo::MessagePipe pipe;
  backend->Bind(mojo::PendingReceiver<mojom::TextSuggestionBackend>(
      std::move(pipe.handle1)));
  auto send = [&](mojo::Message message) {
    ASSERT_TRUE(pipe.handle0.WriteMessage(
        std::vector<uint8_t>(message.data(), message.data() + message.size())));
    env_.RunUntilIdle();
  };
  const size_t sent = checker_.texts().size();
  page_.SetCaret(field, 30);
  send(mojom::internal::SerializeBackendRequest(
      mojom::TextSuggestionBackend::kStartGrammarReviewMethod));
  // Asked again at once, and the walk-through starts at the field's start.
  EXPECT_EQ(checker_.texts().size(), sent + 1);
  EXPECT_TRUE(Spell().walkthrough_active());
  EXPECT_EQ(Caret(field), 8);
  send(mojom::internal::SerializeBackendRequest(
      mojom::TextSuggestionBackend::kSuggestionMenuTimeoutCallbackMethod, 5));
  ASSERT_EQ(host_.menus().size(), 1u);
  send(mojom::internal::SerializeBackendRequest(
      mojom::TextSuggestionBackend::kIgnoreGrammarSuggestionMethod));
  EXPECT_TRUE(Spell().walkthrough_active());
  EXPECT_EQ(Caret(field), 24);
  EXPECT_EQ(GrammarMarkers(field),
            (std::vector<std::pair<int, int>>{{24, 29}}));
  EXPECT_TRUE(pipe.handle0.PeerIsOpen());

  // Nothing for a destroyed window.
  page_.MainFrame().Detach();
  send(mojom::internal::SerializeBackendRequest(
      mojom::TextSuggestionBackend::kStartGrammarReviewMethod));
  EXPECT_EQ(checker_.texts().size(), sent + 1);
}

}  // namespace
}  // namespace blink
