// The WebSocket token step: a long query with the token last, for the UI
// extension, by query length; and a web page's request, which the step
// leaves without reading the query, beside the URL copy alone that every
// connect request makes.

#include <cstdint>
#include <string>

#include "base/strings/string_number_conversions.h"
#include "benchmark/benchmark.h"
#include "content/browser/websockets/websocket_connector_impl.h"
#include "content/public/test/test_browser_context.h"
#include "didive/common/kestrel_constants.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {
namespace {

class AcceptingBrowserContext : public TestBrowserContext {
 public:
  std::optional<KestrelWebSocketTokenRecord> ValidateKestrelWebSocketToken(
      const std::string& token) override {
    return KestrelWebSocketTokenRecord{"p", "", ""};
  }
};

// `pairs` pairs of about 41 bytes each, the last one the token's: 200 pairs
// make about 8 KB.
GURL LongQueryUrl(int pairs) {
  std::string url = "ws://127.0.0.1:9000/socket?";
  for (int i = 0; i + 1 < pairs; ++i) {
    url += "key" + base::NumberToString(1000 + i) +
           "=0123456789abcdef0123456789abcdef&";
  }
  url += "__kestrel_token=0123456789ABCDEF0123456789ABCDEF";
  return GURL(url);
}

url::Origin UiOrigin() {
  return url::Origin::Create(std::string("didive-extension://") +
                             kestrel::kUiExtensionId + "/");
}

void BM_TokenStep_TokenLast(benchmark::State& state) {
  AcceptingBrowserContext context;
  const GURL original = LongQueryUrl(static_cast<int>(state.range(0)));
  const url::Origin origin = UiOrigin();
  for (auto _ : state) {
    GURL url = original;
    KestrelWebSocketTokenResult result =
        ApplyWebSocketToken(&context, origin, &url);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(url);
  }
  state.SetComplexityN(static_cast<int64_t>(original.spec().size()));
  state.counters["query_bytes"] =
      static_cast<double>(original.query_piece().size());
}
BENCHMARK(BM_TokenStep_TokenLast)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Complexity(benchmark::oN);

void BM_TokenStep_WebPage(benchmark::State& state) {
  AcceptingBrowserContext context;
  const GURL original = LongQueryUrl(200);
  const url::Origin origin = url::Origin::Create(GURL("https://www.a.test/"));
  for (auto _ : state) {
    GURL url = original;
    KestrelWebSocketTokenResult result =
        ApplyWebSocketToken(&context, origin, &url);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_TokenStep_WebPage);

// What the engine does with the URL without the step: the copy.
void BM_TokenStep_EnginePathUrlCopy(benchmark::State& state) {
  const GURL original = LongQueryUrl(200);
  for (auto _ : state) {
    GURL url = original;
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_TokenStep_EnginePathUrlCopy);

}  // namespace
}  // namespace content
