// Feeds any bytes as one message of the browser's suggestion backend to a
// page whose suggestion menu is open while a walk-through runs: through
// the interface's checks, the dispatch and the menu, walk-through and
// review handling that follow. Nothing may crash, and every marker must
// lie inside the field.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/test/task_environment.h"
#include "platform/browser/grammar/fake_grammar_checker.h"
#include "platform/browser/suggestion/fake_text_suggestion_host.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_backend_impl.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"

namespace {

// Flags every "bad" (suggesting "good") and every "wrong".
WTF::Vector<blink::mojom::GrammarIssuePtr> Flag(const WTF::String& text) {
  WTF::Vector<blink::mojom::GrammarIssuePtr> issues;
  for (const char16_t* word : {u"bad", u"wrong"}) {
    const WTF::String needle(word);
    // Searching on from at + 1 finds each occurrence in turn, and the offsets count from the start
    // of the text passed in. Issues come out grouped by word, so a "wrong" that stands before a
    // "bad" is still listed after it.
    for (size_t at = text.Find(needle.View()); at != WTF::kNotFound;
         at = text.Find(needle.View(), at + 1)) {
      auto issue = std::make_unique<blink::mojom::GrammarIssue>();
      issue->offset = static_cast<int32_t>(at);
      issue->length = static_cast<int32_t>(needle.length());
      issue->suggestions.push_back(WTF::String(u"good"));
      issues.push_back(std::move(issue));
    }
  }
  return issues;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Created on the first input and kept for the life of the process, so all inputs share one task
  // environment and its mock clock.
  static base::test::TaskEnvironment* env = new base::test::TaskEnvironment(
      base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  {
    // The inner block destroys these objects in reverse order before the heap is emptied below.
    // The broker is declared ahead of the page because the frame keeps a pointer to it.
    blink::BrowserInterfaceBrokerProxy broker;
    kestrel_browser::FakeGrammarChecker checker;
    checker.ServeOn(broker);
    checker.set_rule(base::BindRepeating(&Flag));
    kestrel_browser::FakeTextSuggestionHost host;
    host.ServeOn(broker);
    blink::PageBuilder page;
    page.GetPage().GetSettings().SetKestrelGrammarAssistantEnabled(true);
    page.GetPage().GetSettings().SetKestrelGrammarShowIndicator(true);
    page.MainFrame().SetBrowserInterfaceBroker(&broker);
    blink::Element* field = page.AddContentEditable(
        u"This is bad and this is wrong.\n\nA bad second paragraph.",
        gfx::Rect(0, 0, 400, 80));
    page.SetCaret(field, 0);
    // Gives the review time to place its markers, which the walk-through needs for its first step.
    env->FastForwardBy(base::Seconds(3));
    // The Persistent roots the backend while the message is handled and lets go of it at the end
    // of the block.
    blink::Persistent<blink::TextSuggestionBackendImpl> backend =
        blink::MakeGarbageCollected<blink::TextSuggestionBackendImpl>(
            page.MainFrame());
    backend->Bind(host.BindBackend());
    // The walk-through's first step asks for the browser's menu timer,
    // which opens the menu when it runs out.
    page.MainFrame().DomWindow()->GetSpellChecker().BeginGrammarWalkthrough();
    env->FastForwardBy(
        kestrel_browser::FakeTextSuggestionHost::kMenuTimerDelay);
    // Confirms the starting state. With the menu closed, the bytes would not reach the handling
    // meant to be exercised.
    CHECK(page.MainFrame().GetTextSuggestionController().IsMenuOpen());
    // The bytes are copied, so the message does not refer to the fuzzer's buffer. A size of 0
    // sends an empty message.
    host.SendRaw(std::vector<uint8_t>(data, data + size));
    env->RunUntilIdle();
    // Handling the message may start delayed work, so the clock moves on before the markers are
    // examined.
    env->FastForwardBy(base::Seconds(3));

    // Covers the whole document and sets every type bit, so a marker that ended up outside the
    // field is found too.
    for (const auto& [node, marker] :
         page.GetDocument().Markers().MarkersIntersectingRange(
             blink::EphemeralRange::RangeOfContents(page.GetDocument()),
             blink::DocumentMarkerTypes(~0u))) {
      CHECK(node->IsDescendantOf(field));
      CHECK_LT(marker->StartOffset(), marker->EndOffset());
      CHECK_LE(marker->EndOffset(), node->length());
    }
  }
  blink::ThreadHeap::Current().DestroyAllForTesting();
  // Runs tasks still queued after the teardown, so they do not spill over into the next input.
  env->RunUntilIdle();
  return 0;
}
