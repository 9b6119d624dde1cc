/*
 * Checks that a built page behaves as the editing, layout, frame and heap code expects. The text
 * tests convert offsets to positions and back, then use those offsets to check rectangles,
 * clipping and hit testing. The frame test runs timers on mock time and detaches a frame while
 * they are pending, and the last test collects garbage to see what the page keeps alive. All of
 * them share a fixture that sets up the task environment before the page.
 */
#include "third_party/blink/renderer/core/testing/page_builder.h"

#include <string>
#include <vector>

#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/editing_utilities.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/remote_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/html/forms/text_control_element.h"
#include "third_party/blink/renderer/core/layout/text_grid.h"
#include "third_party/blink/renderer/platform/timer.h"
#include "ui/gfx/geometry/size.h"

namespace blink {
namespace {

using base::Milliseconds;

// Member order matters: the task environment is declared first, so it exists before the builder
// makes its page and outlives the builder at teardown.
class PageBuilderTest : public testing::Test {
 protected:
  // A destructor body runs before the members are destroyed, so the heap is emptied while the task
  // environment is still there.
  ~PageBuilderTest() override { ThreadHeap::Current().DestroyAllForTesting(); }

  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  PageBuilder builder_;
};

// Every offset of `scope`'s text maps to a position and back, and ranges by
// offset give the matching substrings.
void ExpectOffsetsRoundTrip(const Node& scope, const std::u16string& text) {
  EXPECT_EQ(PlainText(EphemeralRange::RangeOfContents(scope)).View(), text);
  const int length = static_cast<int>(text.size());
  // Every offset (and one past the end) at once, as one at a time.
  Vector<int> all;
  // For a text of length 4 this asks for offsets 0 to 5, the last one being out of range on
  // purpose.
  for (int offset = 0; offset <= length + 1; ++offset)
    all.push_back(offset);
  Vector<Position> at_once = PositionsAtTextOffsets(scope, all);
  // Has to be fatal, since the loop below indexes at_once by offset.
  ASSERT_EQ(at_once.size(), all.size());
  for (int offset : all)
    EXPECT_EQ(at_once[offset], PositionAtTextOffset(scope, offset)) << offset;
  for (int offset = 0; offset <= length; ++offset) {
    SCOPED_TRACE(offset);
    Position position = PositionAtTextOffset(scope, offset);
    ASSERT_FALSE(position.IsNull());
    EXPECT_EQ(TextOffsetOf(scope, position), offset);
    // Tries each range that starts at `offset`, the empty one included, so the cost grows with the
    // square of the text length; keep the sample texts short.
    for (int end = offset; end <= length; ++end) {
      EphemeralRange range = RangeOfTextOffsets(scope, offset, end);
      EXPECT_EQ(PlainText(range).View(), text.substr(offset, end - offset));
      EXPECT_EQ(TextLength(range), end - offset);
    }
  }
  // Past the end clamps to the end, before the start to the start.
  EXPECT_EQ(TextOffsetOf(scope, PositionAtTextOffset(scope, length + 5)),
            length);
  EXPECT_EQ(TextOffsetOf(scope, PositionAtTextOffset(scope, -3)), 0);
}

// Covers a text control with a line feed, an emptied one and a single-line input.
TEST_F(PageBuilderTest, TextAreaOffsetsRoundTrip) {
  HTMLTextAreaElement* field =
      builder_.AddTextArea(u"Hello\nwide world", gfx::Rect(10, 20, 200, 64));
  Element* editor = field->InnerEditorElement();
  EXPECT_EQ(field->Value(), String(u"Hello\nwide world"));
  ExpectOffsetsRoundTrip(*editor, u"Hello\nwide world");

  // Offset 3 falls inside "Hello", so the position is expected to be anchored in a text node.
  Position inside = PositionAtTextOffset(*editor, 3);
  EXPECT_TRUE(inside.AnchorNode()->IsTextNode());
  EXPECT_EQ(RootEditableElementOf(inside), editor);
  EXPECT_TRUE(IsEditablePosition(inside));
  EXPECT_EQ(EnclosingTextControl(inside), field);
  EXPECT_TRUE(EnclosingTextControl(inside)->IsTextArea());

  field->SetValue(String(u""));
  EXPECT_EQ(field->Value(), String(u""));
  // With no text the only valid offset is 0, and offset 1 is already past the end.
  ExpectOffsetsRoundTrip(*editor, u"");

  HTMLInputElement* input =
      builder_.AddTextInput(u"one line", gfx::Rect(0, 100, 100, 16));
  EXPECT_FALSE(input->IsTextArea());
  ExpectOffsetsRoundTrip(*input->InnerEditorElement(), u"one line");
}

TEST_F(PageBuilderTest, ContentEditableWithAnImage) {
  // Nine units: a, b, image, c, d, line break, e, image, image. The two images at the end have no
  // text node between them.
  const std::u16string text = u"ab\ufffccd\ne\ufffc\ufffc";
  Element* editable =
      builder_.AddContentEditable(String(text), gfx::Rect(0, 0, 300, 48));
  ExpectOffsetsRoundTrip(*editable, text);

  // The image is one unit: the position after it is in front of "cd".
  Position after_image = PositionAtTextOffset(*editable, 3);
  EXPECT_EQ(TextOffsetOf(*editable, after_image), 3);
  EXPECT_EQ(RootEditableElementOf(after_image), editable);
  EXPECT_EQ(EnclosingTextControl(after_image), nullptr);

  // A nested contenteditable="false" is not editable; its root is none.
  Element* paragraph =
      builder_.AddParagraph(String(u"fixed"), gfx::Rect(0, 60, 80, 16));
  Position fixed = PositionAtTextOffset(*paragraph, 2);
  EXPECT_FALSE(IsEditablePosition(fixed));
  EXPECT_EQ(RootEditableElementOf(fixed), nullptr);
  // The island sits inside the editable element, so its own attribute has to override the
  // inherited editability.
  Element* island = builder_.GetDocument().CreateElement("span");
  island->setAttribute("contenteditable", "false");
  island->AppendChild(builder_.GetDocument().CreateTextNode("x"));
  editable->AppendChild(island);
  EXPECT_FALSE(IsEditablePosition(Position(island->firstChild(), 0)));
  // Text that cannot be edited still counts as content, so "x" follows the original nine units.
  EXPECT_EQ(PlainText(EphemeralRange::RangeOfContents(*editable)).View(),
            text + u"x");
}

// The expected numbers come from a grid of cells 8 wide and 16 high that starts at the field's top
// left corner, (10, 20).
TEST_F(PageBuilderTest, GridRectsVisibleBoundsAndHits) {
  HTMLTextAreaElement* field =
      builder_.AddTextArea(u"Hello\nwide world", gfx::Rect(10, 20, 200, 64));
  Element* editor = field->InnerEditorElement();
  // "lo\nwi": the end of line 0 and the start of line 1.
  Vector<gfx::Rect> rects = ComputeTextRects(RangeOfTextOffsets(*editor, 3, 8));
  ASSERT_EQ(rects.size(), 2u);
  // "lo" starts at column 3, so x is 10 + 24 = 34, and its two cells are 16 wide. The line feed
  // adds no width. "wi" starts the next row, at y = 20 + 16 = 36.
  EXPECT_EQ(rects[0], gfx::Rect(10 + 3 * 8, 20, 16, 16));
  EXPECT_EQ(rects[1], gfx::Rect(10, 36, 16, 16));
  EXPECT_TRUE(ComputeTextRects(RangeOfTextOffsets(*editor, 4, 4)).empty());

  EXPECT_EQ(VisibleBoundsInViewport(*field), gfx::Rect(10, 20, 200, 64));
  builder_.SetScrollOffset({0, 50});
  // The box spans y 20 to 84; scrolled by 50 it spans -30 to 34, and the part above the viewport
  // is cut, leaving a height of 34.
  EXPECT_EQ(VisibleBoundsInViewport(*field), gfx::Rect(10, 0, 200, 34));
  builder_.SetScrollOffset({0, 500});
  EXPECT_TRUE(VisibleBoundsInViewport(*field).IsEmpty());
  // A smaller viewport cuts the box at its right and bottom edges.
  builder_.SetScrollOffset({0, 0});
  builder_.SetViewportSize(gfx::Size(100, 40));
  // The box would reach x = 210 and y = 84; cut at 100 and 40 it keeps 90 by 20.
  EXPECT_EQ(VisibleBoundsInViewport(*field), gfx::Rect(10, 20, 90, 20));

  struct Hit {
    gfx::Point point;
    int offset;
  };
  // A point goes to the nearer edge of its cell: x = 13 is 3 into the first cell and gives 0,
  // while x = 14 is at the half and gives 1. Past the end of a line gives that line's end, so
  // (500, 20) is 5. Below the last line gives the end of the text, 16, even at the left edge.
  const Hit hits[] = {
      {{10, 20}, 0},   {{13, 25}, 0}, {{14, 25}, 1}, {{10 + 40, 20}, 5},
      {{500, 20}, 5},  {{10, 36}, 6}, {{12, 40}, 6}, {{10 + 80, 36}, 16},
      {{10, 200}, 16}, {{0, 0}, 0},
  };
  for (const Hit& hit : hits) {
    SCOPED_TRACE(testing::Message() << hit.point.x << "," << hit.point.y);
    EXPECT_EQ(TextOffsetOf(*editor, PositionForPoint(*editor, hit.point)),
              hit.offset);
  }
}

// Counts timer firings and context destructions, so a test can tell which of the two reached it.
class Ticker : public GarbageCollected<Ticker>,
               public ContextLifecycleObserver {
 public:
  explicit Ticker(scoped_refptr<base::SingleThreadTaskRunner> runner)
      : timer(std::move(runner), this, &Ticker::OnTimer) {}
  void OnTimer(TimerBase*) { ++fired; }
  void ContextDestroyed() override { ++destroyed; }

  HeapTaskRunnerTimer<Ticker> timer;
  int fired = 0;
  int destroyed = 0;
};

TEST_F(PageBuilderTest, FramesSettingsAndDetach) {
  LocalFrame& main = builder_.MainFrame();
  LocalFrame* child = builder_.AddLocalChildFrame();
  RemoteFrame* remote = builder_.AddRemoteChildFrame();
  // Its parent is remote, so no local frame lies above it and it is its own local root, yet it
  // reads the same page settings.
  LocalFrame* grandchild =
      MakeGarbageCollected<LocalFrame>(builder_.GetPage(), remote);
  EXPECT_EQ(&child->LocalFrameRoot(), &main);
  EXPECT_EQ(&grandchild->LocalFrameRoot(), grandchild);
  // One settings object for the whole page.
  EXPECT_EQ(child->GetSettings(), main.GetSettings());
  EXPECT_EQ(grandchild->GetSettings(), main.GetSettings());
  EXPECT_EQ(child->GetDocument()->GetFrame(), child);

  builder_.SetDevicePixelRatio(2.5f, child);
  EXPECT_EQ(child->DevicePixelRatio(), 2.5f);
  // The ratio belongs to one frame; changing the child's leaves the main frame's alone.
  EXPECT_EQ(main.DevicePixelRatio(), 1.0f);
  builder_.SetVisibility(PageVisibilityState::kHiddenButPainting);
  // Hidden but painting still counts as not visible.
  EXPECT_FALSE(builder_.GetPage().IsPageVisible());

  Persistent<Ticker> frame_ticker = MakeGarbageCollected<Ticker>(
      child->GetTaskRunner(TaskType::kInternalDefault));
  Persistent<Ticker> window_ticker = MakeGarbageCollected<Ticker>(
      child->DomWindow()->GetTaskRunner(TaskType::kMiscPlatformAPI));
  child->DomWindow()->AddContextLifecycleObserver(window_ticker);
  frame_ticker->timer.StartRepeating(Milliseconds(200), FROM_HERE);
  window_ticker->timer.StartOneShot(Milliseconds(1500), FROM_HERE);
  env_.FastForwardBy(Milliseconds(400));
  // At a 200 ms interval the timer fires at 200 and 400. The first post and one more after each
  // firing make the three tasks expected below; the one-shot is looked up in the window's own
  // list.
  EXPECT_EQ(frame_ticker->fired, 2);
  ASSERT_EQ(child->posted_tasks().size(), 3u);
  EXPECT_EQ(child->posted_tasks()[0].type, TaskType::kInternalDefault);
  EXPECT_EQ(child->DomWindow()->posted_tasks()[0].delay, Milliseconds(1500));

  // The handle keeps the window alive, so its state can be checked after the frame lets go of it.
  Persistent<LocalDOMWindow> window = child->DomWindow();
  child->Detach();
  EXPECT_EQ(window_ticker->destroyed, 1);
  EXPECT_TRUE(window->IsContextDestroyed());
  EXPECT_EQ(window->GetFrame(), nullptr);
  EXPECT_EQ(child->GetSettings(), nullptr);
  // Of the main frame's two children only the remote one is left.
  EXPECT_EQ(main.Children().size(), 1u);
  // Runs well past the one-shot's due time of 1500 ms and many 200 ms intervals; the unchanged
  // counts show that detaching stopped both timers.
  env_.FastForwardBy(Milliseconds(2000));
  EXPECT_EQ(frame_ticker->fired, 2);
  EXPECT_EQ(window_ticker->fired, 0);
}

TEST_F(PageBuilderTest, CollectionKeepsThePageAndDropsWhatLeftIt) {
  HTMLTextAreaElement* field =
      builder_.AddTextArea(u"kept", gfx::Rect(0, 0, 100, 16));
  Element* removed =
      builder_.AddParagraph(String(u"gone"), gfx::Rect(0, 20, 100, 16));
  // Weak handles observe the elements without keeping them alive, so only the tree decides what
  // survives.
  WeakPersistent<Element> weak_removed = removed;
  WeakPersistent<HTMLTextAreaElement> weak_field = field;
  removed->parentNode()->RemoveChild(removed);
  ThreadHeap::Current().CollectGarbage();
  EXPECT_EQ(weak_removed.Get(), nullptr);
  // Fatal on failure, because the next line reads through `field`.
  ASSERT_EQ(weak_field.Get(), field);
  EXPECT_EQ(field->Value(), String(u"kept"));
  EXPECT_EQ(builder_.GetDocument().body()->firstChild(), field);
}

}  // namespace
}  // namespace blink
