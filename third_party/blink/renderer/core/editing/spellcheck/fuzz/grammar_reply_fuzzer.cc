// Feeds any bytes as the grammar checker's reply to a page that reviews a
// field: through the reply forwarder, the validation and the review's
// answer handling. Bytes 16 to 23 (the request id) are set to the
// request's, so that the reply reaches its forwarder. Nothing may crash,
// and every marker must lie inside the field.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/test/task_environment.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "platform/browser/grammar/fake_grammar_checker.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static base::test::TaskEnvironment* env = new base::test::TaskEnvironment(
      base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  std::vector<uint8_t> reply(data, data + size);
  {
    blink::BrowserInterfaceBrokerProxy broker;
    kestrel_browser::FakeGrammarChecker checker;
    checker.ServeOn(broker);
    checker.set_mode(kestrel_browser::FakeGrammarChecker::Mode::kRawBytes);
    checker.set_raw_reply(base::BindRepeating(
        [](const std::vector<uint8_t>* reply, uint64_t request_id) {
          std::vector<uint8_t> bytes = *reply;
          if (bytes.size() >= 24)
            mojo::internal::WriteScalar<uint64_t>(bytes.data(), 16, request_id);
          return bytes;
        },
        &reply));
    blink::PageBuilder page;
    page.GetPage().GetSettings().SetKestrelGrammarAssistantEnabled(true);
    page.GetPage().GetSettings().SetKestrelGrammarShowIndicator(true);
    page.MainFrame().SetBrowserInterfaceBroker(&broker);
    blink::Element* field = page.AddContentEditable(
        u"A field with \uFFFC some text.\nIts second line.",
        gfx::Rect(0, 0, 400, 80));
    page.SetCaret(field, 0);
    env->FastForwardBy(base::Seconds(2));
    for (const auto& [node, marker] :
         page.GetDocument().Markers().MarkersIntersectingRange(
             blink::EphemeralRange::RangeOfContents(page.GetDocument()),
             blink::DocumentMarkerTypes::Grammar())) {
      CHECK(node->IsDescendantOf(field));
      CHECK_LT(marker->StartOffset(), marker->EndOffset());
      CHECK_LE(marker->EndOffset(), node->length());
    }
  }
  blink::ThreadHeap::Current().DestroyAllForTesting();
  env->RunUntilIdle();
  return 0;
}
