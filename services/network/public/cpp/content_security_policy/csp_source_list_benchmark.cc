// The source-list check of a web URL. The frame-ancestors rule of the UI
// extension is only reached for a wildcard list and a URL of no network
// scheme, so frame-src, which never reaches it, is the same path without
// it.

#include "benchmark/benchmark.h"
#include "services/network/public/cpp/content_security_policy/csp_source_list.h"

namespace network {
namespace {

const mojom::CSPSource kSelf = {.scheme = "https", .host = "page.test"};

void Run(benchmark::State& state,
         mojom::CSPDirectiveName directive,
         const mojom::CSPSourceList& list) {
  const GURL url("https://frame.example.test/a/b?c=d");
  for (auto _ : state) {
    CSPCheckResult result = CheckCSPSourceList(directive, list, url, kSelf);
    benchmark::DoNotOptimize(result);
  }
}

mojom::CSPSourceList Explicit() {
  return {.sources = {{.scheme = "https", .host = "a.test"},
                      {.scheme = "https", .host = "b.test", .port = 8443},
                      {.scheme = "https",
                       .host = "example.test",
                       .is_host_wildcard = true}},
          .allow_self = true};
}

void BM_WebUrlStar_FrameAncestors(benchmark::State& state) {
  Run(state, mojom::CSPDirectiveName::kFrameAncestors, {.allow_star = true});
}
BENCHMARK(BM_WebUrlStar_FrameAncestors);

void BM_WebUrlStar_FrameSrc(benchmark::State& state) {
  Run(state, mojom::CSPDirectiveName::kFrameSrc, {.allow_star = true});
}
BENCHMARK(BM_WebUrlStar_FrameSrc);

void BM_WebUrlExplicit_FrameAncestors(benchmark::State& state) {
  Run(state, mojom::CSPDirectiveName::kFrameAncestors, Explicit());
}
BENCHMARK(BM_WebUrlExplicit_FrameAncestors);

void BM_WebUrlExplicit_FrameSrc(benchmark::State& state) {
  Run(state, mojom::CSPDirectiveName::kFrameSrc, Explicit());
}
BENCHMARK(BM_WebUrlExplicit_FrameSrc);

}  // namespace
}  // namespace network
