/*
 * Checks the badge's real painting by its pixels, and Render's answers to good and bad dumps. The
 * fixture's Shoot builds a page, shows the badge in the wanted state, dumps its display list and
 * draws it with Render; it returns the picture together with the badge's place in it. The fixture
 * tests then sample points worked out as fractions of that rectangle, so they hold at different
 * device pixel ratios. The plain Render tests use short dumps written by hand and need no page.
 */
#include "tools/grammar_badge_snapshot/grammar_badge_snapshot.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/frame/frame_overlay.h"
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/graphics/graphics_context.h"
#include "third_party/blink/renderer/platform/graphics/paint/paint_controller.h"

namespace grammar_badge_snapshot {
namespace {

using blink::Color;

int Red(uint32_t p) {
  return (p >> 16) & 0xff;
}
int Green(uint32_t p) {
  return (p >> 8) & 0xff;
}
int Blue(uint32_t p) {
  return p & 0xff;
}

// Compares channel by channel and leaves alpha out. A tolerance of 0 asks for the exact colour.
bool Near(uint32_t pixel, const Color& color, int tolerance = 3) {
  return std::abs(Red(pixel) - color.Red()) <= tolerance &&
         std::abs(Green(pixel) - color.Green()) <= tolerance &&
         std::abs(Blue(pixel) - color.Blue()) <= tolerance;
}

// The sum of the channels of the brightest pixel around (x, y).
int BrightestAround(const Picture& picture, int x, int y) {
  int best = 0;
  // Looks at 3x3 pixels, since cutting a computed point down to whole pixels can miss a thin
  // stroke by one. Picture::At checks no bounds, so the point must lie at least one pixel inside
  // the picture.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      uint32_t p = picture.At(x + dx, y + dy);
      best = std::max(best, Red(p) + Green(p) + Blue(p));
    }
  }
  return best;
}

constexpr Color kFieldColor = Color::FromRGB(255, 255, 255);
// Indexed by state - 1: checking, no issues, issues.
const Color kFills[] = {Color::FromRGB(158, 158, 158),
                        Color::FromRGB(46, 125, 50),
                        Color::FromRGB(198, 40, 40)};

class BadgePictureTest : public testing::Test {
 protected:
  // Runs when the handles local to Shoot are gone, but before env_ is destroyed, since members go
  // after the destructor's body.
  ~BadgePictureTest() override {
    blink::ThreadHeap::Current().DestroyAllForTesting();
  }

  // Paints the badge of `state` over a 300x40 field at `ratio` and draws
  // the dumped display list; `badge_rect` is where the badge went,
  // relative to the picture.
  Picture Shoot(int state, int count, float ratio, gfx::RectF& badge_rect) {
    blink::PageBuilder page;
    page.SetDevicePixelRatio(ratio);
    const gfx::Rect box(40, 40, 300, 40);
    blink::Element* field = page.AddContentEditable(u"Some text.", box);
    blink::Persistent<blink::KestrelGrammarIndicatorOverlay> badge =
        blink::MakeGarbageCollected<blink::KestrelGrammarIndicatorOverlay>(
            page.MainFrame());
    badge->EnsureOverlay(state, count, field);
    blink::PaintController paint_controller;
    blink::GraphicsContext context(paint_controller);
    badge->frame_overlay()->Paint(context);
    paint_controller.CommitNewDisplayItems();
    const std::string dump = paint_controller.DumpDisplayList();
    Options options;
    options.field = box;
    Picture picture;
    std::string error;
    // ADD_FAILURE does not stop the calling test. The empty picture tells it to stop, which is why
    // the tests assert a width above 0 before sampling.
    if (!Render(dump, options, picture, error)) {
      ADD_FAILURE() << error;
      return Picture();
    }
    gfx::RectF r = badge->rect();
    // The picture begins at the field's corner less the margin, so a badge at page x 310 lands at
    // 310 - 40 + 8 = 278.
    badge_rect =
        gfx::RectF(r.x() - box.x() + options.margin,
                   r.y() - box.y() + options.margin, r.width(), r.height());
    // Setting the variable to an existing folder keeps the pictures for viewing. The name holds
    // only state and ratio, so shots that differ just in count overwrite each other.
    if (const char* out = std::getenv("KESTREL_BADGE_PICTURES")) {
      std::string name = std::string(out) + "/badge-state" +
                         std::to_string(state) + "-ratio" +
                         std::to_string(static_cast<int>(ratio)) + ".png";
      EXPECT_TRUE(WritePng(picture, name));
    }
    return picture;
  }

  // The clock does not run by itself, so a time read after Shoot still matches the one the badge
  // was painted at. The position of the turning arc is worked out from that.
  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
};

TEST_F(BadgePictureTest, EachStateDrawsItsFillAndNothingOutside) {
  for (float ratio : {1.0f, 2.0f}) {
    for (int state : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message()
                   << "state " << state << " ratio " << ratio);
      gfx::RectF r;
      Picture picture = Shoot(state, 3, ratio, r);
      ASSERT_GT(picture.width, 0);
      const float cx = r.x() + r.width() / 2;
      const float cy = r.y() + r.height() / 2;
      // Offsets are fractions of the badge's width. The rim is at 0.5 and the arc's radius is 0.3,
      // so 0.42 above the centre falls between them.
      const float s = r.width();
      // Inside the circle, clear of the arc, the mark and the digits.
      EXPECT_TRUE(Near(
          picture.At(static_cast<int>(cx), static_cast<int>(cy - 0.42f * s)),
          kFills[state - 1]));
      // Outside the circle: the field as it was.
      EXPECT_TRUE(
          Near(picture.At(static_cast<int>(r.x() - 2), static_cast<int>(cy)),
               kFieldColor, 0));
      // A pixel just inside the box's corner is still outside the circle: with a width of 20 it is
      // 9 * 1.414 = 12.7 from the centre, against a radius of 10.
      EXPECT_TRUE(Near(
          picture.At(static_cast<int>(r.x() + 1), static_cast<int>(r.y() + 1)),
          kFieldColor, 0));
      EXPECT_TRUE(Near(picture.At(static_cast<int>(r.right() + 1),
                                  static_cast<int>(r.bottom() + 1)),
                       kFieldColor, 0));
    }
  }
}

TEST_F(BadgePictureTest, TheForegroundIsWhereTheBadgeMeantIt) {
  gfx::RectF r;
  // The check mark: the middle of its long stroke is white.
  Picture clean = Shoot(2, 0, 2, r);
  ASSERT_GT(clean.width, 0);
  float l = 0.22f * r.width();
  float cx = r.x() + r.width() / 2;
  float cy = r.y() + r.height() / 2;
  // 3 * 245 is 735 of a possible 765, so only a nearly pure white passes, with a little room for
  // smoothed edges.
  EXPECT_GE(BrightestAround(clean, static_cast<int>(cx + 0.375f * l),
                            static_cast<int>(cy)),
            3 * 245);

  // The arc: white halfway along it, the fill in its gap.
  Picture checking = Shoot(1, 0, 2, r);
  ASSERT_GT(checking.width, 0);
  const double now =
      (base::TimeTicks::Now() - base::TimeTicks()).InMicroseconds() / 1e6;
  // One turn a second: only the fraction of the second counts, so at 12.25 s the arc starts a
  // quarter turn in, at 1.57.
  const double start = std::fmod(now, 1.0) * 6.2831855;
  const float radius = 0.3f * r.width();
  cx = r.x() + r.width() / 2;
  cy = r.y() + r.height() / 2;
  // With y pointing down, growing angles run clockwise on the screen, as they do in cairo_arc.
  auto at = [&](double angle, float distance) {
    return std::pair<int, int>(
        static_cast<int>(cx + distance * std::cos(angle)),
        static_cast<int>(cy + distance * std::sin(angle)));
  };
  // The arc covers 4.712389, three quarters of a turn, so its middle is 2.356 past the start. The
  // gap is the quarter before the start, and its middle lies an eighth of a turn, 0.785398, back.
  auto [ax, ay] = at(start + 4.712389 / 2, radius);
  EXPECT_GE(BrightestAround(checking, ax, ay), 3 * 245);
  auto [gx, gy] = at(start - 0.785398, radius);
  // Even a tolerance of 40 tells the grey fill from the arc, as 158 and 255 are 97 apart.
  EXPECT_TRUE(Near(checking.At(gx, gy), kFills[0], 40));

  // The digits sit in the middle of the circle.
  for (int count : {4, 12}) {
    SCOPED_TRACE(count);
    Picture issues = Shoot(3, count, 2, r);
    ASSERT_GT(issues.width, 0);
    float min_x = 1e9, max_x = -1, min_y = 1e9, max_y = -1;
    for (int y = static_cast<int>(r.y()); y < r.bottom(); ++y) {
      for (int x = static_cast<int>(r.x()); x < r.right(); ++x) {
        uint32_t p = issues.At(x, y);
        if (Red(p) > 240 && Green(p) > 200 && Blue(p) > 200) {
          min_x = std::min<float>(min_x, x);
          // The far edge of a pixel is x + 1, so pixels 3 to 5 span 3 to 6 with the middle at 4.5.
          max_x = std::max<float>(max_x, x + 1);
          min_y = std::min<float>(min_y, y);
          max_y = std::max<float>(max_y, y + 1);
        }
      }
    }
    ASSERT_GT(max_x, min_x);
    EXPECT_NEAR((min_x + max_x) / 2, r.x() + r.width() / 2, 1.5);
    EXPECT_NEAR((min_y + max_y) / 2, r.y() + r.height() / 2, 1.5);
  }
}

TEST(BadgePictureRender, RefusesWhatIsNotADisplayList) {
  Picture picture;
  std::string error;
  EXPECT_FALSE(Render("hello\n", Options(), picture, error));
  EXPECT_FALSE(
      Render("display-item client=X type=27 visual-rect=0,0,10,10\n"
             "  fill-oval rect=1,2 color=1,2,3,4\n",
             Options(), picture, error));
  EXPECT_EQ(error, "line 2: not an operation");
  // A width of 0 parses as a display item; the refusal comes later, from the empty area.
  EXPECT_FALSE(Render("display-item client=X type=27 visual-rect=0,0,0,10\n",
                      Options(), picture, error));
  // 99999 is within the coordinate limit, so this one reaches the check on the picture's side.
  EXPECT_FALSE(
      Render("display-item client=X type=27 visual-rect=0,0,99999,10\n",
             Options(), picture, error));
  // An item without operations is enough: its rectangle sizes the picture, which then shows the
  // background alone.
  EXPECT_TRUE(Render("display-item client=X type=27 visual-rect=0,0,10,10\n",
                     Options(), picture, error));
  EXPECT_EQ(picture.width, 10);
}

TEST(BadgePictureRender, RefusesCoordinatesWhoseSumsOverflow) {
  Picture picture;
  std::string error;
  // Two items whose union would run past the integers.
  EXPECT_FALSE(
      Render("display-item client=X type=27 visual-rect=2147483000,0,1000,10\n"
             "display-item client=X type=27 visual-rect=0,0,10,10\n",
             Options(), picture, error));
  // 2147483000 is beyond 1 << 20, so the line is refused before its rectangle reaches the union.
  EXPECT_EQ(error, "line 1: not a display item");
  EXPECT_FALSE(
      Render("display-item client=X type=27 visual-rect=-2147483000,0,10,10\n"
             "display-item client=X type=27 visual-rect=2147483000,0,10,10\n",
             Options(), picture, error));
  const char* kItem = "display-item client=X type=27 visual-rect=0,0,10,10\n";
  // Unchecked, -2147483647 - 8 and 2147483647 + 16 would both leave the range of an int. The item
  // line itself is valid, so the refusal can only come from the options.
  const struct {
    gfx::Rect field;
    int margin;
  } kCases[] = {{gfx::Rect(-2147483647, 0, 10, 10), 8},
                {gfx::Rect(0, 0, 2147483647, 10), 8},
                {gfx::Rect(0, 0, 10, 10), 2147483647},
                {gfx::Rect(0, 0, 10, 10), -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.field << " margin " << c.margin);
    Options options;
    options.field = c.field;
    options.margin = c.margin;
    EXPECT_FALSE(Render(kItem, options, picture, error));
    EXPECT_EQ(error, "the field or its margin is out of range");
  }
}

// Cairo and fontconfig keep their fonts for the life of the process;
// letting them go at the end keeps the leak check to what the tests
// themselves hold.
class CairoCaches : public testing::Environment {
 public:
  void TearDown() override { ReleaseFontCaches(); }
};
// googletest owns the environment and deletes it. The variable exists for its initialiser, which
// registers the environment before main starts the tests.
const testing::Environment* const kCairoCaches =
    testing::AddGlobalTestEnvironment(new CairoCaches);

}  // namespace
}  // namespace grammar_badge_snapshot
