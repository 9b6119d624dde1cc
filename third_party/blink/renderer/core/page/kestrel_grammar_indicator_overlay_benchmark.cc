/*
 * Times a full repaint of the grammar badge in states 1, 2 and 3, by invalidating its frame
 * overlay, painting it into a fresh GraphicsContext and committing to one PaintController shared
 * by the iterations.
 */
#include "benchmark/benchmark.h"

#include "base/test/task_environment.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/frame/frame_overlay.h"
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"
#include "third_party/blink/renderer/core/style/computed_style.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/graphics/graphics_context.h"
#include "third_party/blink/renderer/platform/graphics/paint/paint_controller.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"

namespace blink {
namespace {

// One invalidated paint of the badge in `state`: what each spinner frame
// costs while checking.
void BM_PaintIndicator(benchmark::State& bench) {
  base::test::TaskEnvironment env{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  {
    // This inner scope ends the page, the badge handle and the paint controller before the heap is
    // destroyed below, while the task environment outlives them.
    PageBuilder page;
    Element* field =
        page.AddContentEditable(u"Some text.", gfx::Rect(20, 30, 300, 40));
    // State 3 draws its count in the field's font, so the field gets a style.
    FontDescription font;
    font.SetFamily("Sans");
    field->SetComputedStyle(MakeGarbageCollected<ComputedStyle>(
        font, MakeGarbageCollected<FontSelector>()));
    Persistent<KestrelGrammarIndicatorOverlay> badge =
        MakeGarbageCollected<KestrelGrammarIndicatorOverlay>(page.MainFrame());
    badge->EnsureOverlay(static_cast<int32_t>(bench.range(0)), 12, field);
    PaintController paint_controller;
    for (auto _ : bench) {
      // Without this invalidation, later iterations would reuse the cached drawing and record no
      // operations.
      badge->frame_overlay()->UpdatePrePaint();
      GraphicsContext context(paint_controller);
      badge->frame_overlay()->Paint(context);
      paint_controller.CommitNewDisplayItems();
      benchmark::DoNotOptimize(paint_controller.GetDisplayItemList().data());
    }
  }
  ThreadHeap::Current().DestroyAllForTesting();
}
BENCHMARK(BM_PaintIndicator)->ArgName("state")->Arg(1)->Arg(2)->Arg(3);

}  // namespace
}  // namespace blink
