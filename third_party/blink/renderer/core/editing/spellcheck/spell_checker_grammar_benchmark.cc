// The grammar review's page-side costs: one spell-check result in a
// 100 KB field against one extraction of the field's text, and a whole
// review pass over 64 paragraphs (64 KB) answered at once with 4 issues
// each, with the marker rebuild on its own.

#include <memory>
#include <string>

#include "base/functional/bind.h"
#include "base/test/task_environment.h"
#include "benchmark/benchmark.h"
#include "platform/browser/grammar/fake_grammar_checker.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_check_requester.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/editing/spellcheck/text_check_client.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"

namespace blink {
namespace {

using mojom::GrammarIssuePtr;

// `paragraphs` paragraphs of about `size` units each, blank lines between.
String MakeParagraphs(int paragraphs, size_t size) {
  static const char16_t kSentence[] =
      u"The quick brown fox jumps over a lazy dog again. ";
  std::u16string text;
  for (int p = 0; p < paragraphs; ++p) {
    if (p)
      text += u"\n\n";
    std::u16string paragraph = u"Paragraph " + std::u16string(1, u'A' + p % 26);
    while (paragraph.size() < size - 2)
      paragraph += kSentence;
    paragraph.resize(size - 2);
    text += paragraph;
  }
  return String(text);
}

Vector<GrammarIssuePtr> FourIssues(const String& text) {
  Vector<GrammarIssuePtr> issues;
  for (int i = 0; i < 4; ++i) {
    auto issue = std::make_unique<mojom::GrammarIssue>();
    issue->offset = 20 + 100 * i;
    issue->length = 5;
    issue->suggestions.push_back(u"quick");
    issue->suggestions.push_back(u"swift");
    issues.push_back(std::move(issue));
  }
  return issues;
}

struct Page {
  Page() {
    page.GetPage().GetSettings().SetKestrelGrammarAssistantEnabled(true);
    page.GetPage().GetSettings().SetKestrelGrammarShowIndicator(true);
    checker.ServeOn(broker);
    checker.set_rule(base::BindRepeating(&FourIssues));
    page.MainFrame().SetBrowserInterfaceBroker(&broker);
  }
  SpellChecker& Spell() {
    return page.MainFrame().DomWindow()->GetSpellChecker();
  }

  blink::BrowserInterfaceBrokerProxy broker;
  kestrel_browser::FakeGrammarChecker checker;
  PageBuilder page;
};

base::test::TaskEnvironment& Env() {
  static base::test::TaskEnvironment* env = new base::test::TaskEnvironment(
      base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  return *env;
}

void BM_FieldText100KB(benchmark::State& state) {
  Env();
  Page page;
  Element* field = page.page.AddContentEditable(MakeParagraphs(100, 1000),
                                                gfx::Rect(0, 0, 800, 600));
  for (auto _ : state) {
    String text = PlainText(EphemeralRange::RangeOfContents(*field));
    benchmark::DoNotOptimize(text);
  }
  ThreadHeap::Current().DestroyAllForTesting();
}
BENCHMARK(BM_FieldText100KB)->Unit(benchmark::kMicrosecond);

// The assistant's step for one accepted spell-check result of unchanged
// text in a reviewed 100 KB field: compare, then rebuild the markers.
void BM_SpellCheckResult100KB(benchmark::State& state) {
  Env();
  Page page;
  Element* field = page.page.AddContentEditable(MakeParagraphs(100, 1000),
                                                gfx::Rect(0, 0, 800, 600));
  page.page.SetCaret(field, 0);
  Env().FastForwardBy(base::Seconds(5));
  EphemeralRange range = EphemeralRange::RangeOfContents(*field);
  auto* request = MakeGarbageCollected<SpellCheckRequest>(
      range, PlainText(range), field, 1);
  Persistent<SpellCheckRequest> keep(request);
  Vector<TextCheckingResult> results;
  for (auto _ : state)
    page.Spell().RequestGrammarCheck(request, results);
  keep.Clear();
  ThreadHeap::Current().DestroyAllForTesting();
}
BENCHMARK(BM_SpellCheckResult100KB)->Unit(benchmark::kMicrosecond);

// A forced pass over a new field of 64 paragraphs of 1000 units, every
// segment asked and answered with 4 issues, until the review is idle.
void BM_ReviewPass64Paragraphs(benchmark::State& state) {
  Env();
  const String text = MakeParagraphs(64, 1000);
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<Page>();
    Element* field =
        page->page.AddContentEditable(text, gfx::Rect(0, 0, 800, 600));
    state.ResumeTiming();
    page->page.SetCaret(field, 0);
    Env().FastForwardBy(base::Milliseconds(100));
    state.PauseTiming();
    state.counters["requests"] =
        static_cast<double>(page->checker.texts().size());
    page.reset();
    ThreadHeap::Current().DestroyAllForTesting();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReviewPass64Paragraphs)->Unit(benchmark::kMillisecond);

// One marker rebuild with the full cache of that pass (256 issues); a
// pass runs one after each answer.
void BM_ApplyGrammarMarkers64Paragraphs(benchmark::State& state) {
  Env();
  Page page;
  const String text = MakeParagraphs(64, 1000);
  Element* field =
      page.page.AddContentEditable(text, gfx::Rect(0, 0, 800, 600));
  page.page.SetCaret(field, 0);
  Env().FastForwardBy(base::Milliseconds(100));
  for (auto _ : state)
    page.Spell().ApplyGrammarMarkers(field, text);
  ThreadHeap::Current().DestroyAllForTesting();
}
BENCHMARK(BM_ApplyGrammarMarkers64Paragraphs)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace blink
