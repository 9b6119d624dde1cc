// The zoom level of a frame showing a web page, and the same lookup as the
// engine makes it without the UI extension's page rule.

#include "benchmark/benchmark.h"
#include "content/browser/host_zoom_map_impl.h"

namespace content {
namespace {

constexpr GlobalRenderFrameHostId kFrame = {4, 7};

struct Fixture {
  Fixture() : map(&frames) {
    frames.Commit(kFrame, GURL("https://www.example.test/some/page.html?x=1"));
    frames.Commit({4, 8}, GURL("https://other.test/"));
    map.SetZoomLevelForHost("www.example.test", 1.0);
    map.SetZoomLevelForHost("other.test", 2.0);
    map.SetZoomLevelForHostAndScheme("http", "www.example.test", 3.0);
  }
  CommittedFrames frames;
  HostZoomMapImpl map;
};

void BM_ZoomLevelForFrame(benchmark::State& state) {
  Fixture f;
  for (auto _ : state)
    benchmark::DoNotOptimize(f.map.GetZoomLevelForFrame(kFrame));
}
BENCHMARK(BM_ZoomLevelForFrame);

void BM_ZoomLevelForFrame_WithoutPageRule(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    const CommittedFrames::Entry* entry = f.frames.Find(kFrame);
    GURL url = entry ? entry->url : GURL();
    double level =
        f.map.UsesTemporaryZoomLevel(kFrame)
            ? 0.0
            : f.map.GetZoomLevelForHostAndScheme(url.scheme(), url.host());
    benchmark::DoNotOptimize(level);
  }
}
BENCHMARK(BM_ZoomLevelForFrame_WithoutPageRule);

}  // namespace
}  // namespace content
