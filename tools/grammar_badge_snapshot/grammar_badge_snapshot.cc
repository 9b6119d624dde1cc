/*
 * Turns the text form of a recorded display list into pixels with cairo and stores them as a PNG.
 * Render reads the whole dump first, collecting the paint operations and the union of the item
 * rectangles, then settles the kept area and checks its size, and only after that creates a
 * surface. Draw replays the operations in dump order, so later ones cover earlier ones. WritePng
 * copies a finished Picture into a fresh surface and lets cairo encode it. ReleaseFontCaches must
 * come after the last Render.
 */
#include "tools/grammar_badge_snapshot/grammar_badge_snapshot.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "third_party/blink/renderer/platform/graphics/paint_op.h"

namespace grammar_badge_snapshot {

namespace {

// Bounds the pixel buffer to 4096 * 4096 * 4 bytes, 64 MiB. The error text in Render spells this
// number out, so the two must change together.
constexpr int kMaxSide = 4096;
// Coordinates and sizes beyond this are refused, so that no sum of them
// overflows.
constexpr int kMaxCoordinate = 1 << 20;

bool InRange(int value) {
  return value >= -kMaxCoordinate && value <= kMaxCoordinate;
}

// Limiting the size as well as the corner keeps the right and bottom edges within 2^21, far from
// the end of an int.
bool InRange(const gfx::Rect& rect) {
  return InRange(rect.x()) && InRange(rect.y()) && InRange(rect.width()) &&
         InRange(rect.height());
}

void SetColor(cairo_t* cr, const blink::Color& color) {
  cairo_set_source_rgba(cr, color.Red() / 255.0, color.Green() / 255.0,
                        color.Blue() / 255.0, color.Alpha() / 255.0);
}

void Draw(cairo_t* cr, const blink::PaintOp& op) {
  switch (op.type) {
    case blink::PaintOp::Type::kFillEllipse:
      if (op.rect.IsEmpty())
        return;
      cairo_save(cr);
      // Maps the unit circle onto the ellipse: a rect of 10,20,30,40 gives the centre 25,40 and
      // the scales 15 and 20.
      cairo_translate(cr, op.rect.x() + op.rect.width() / 2.0,
                      op.rect.y() + op.rect.height() / 2.0);
      cairo_scale(cr, op.rect.width() / 2.0, op.rect.height() / 2.0);
      cairo_new_path(cr);
      cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
      // The path is not part of the state cairo saves, so the ellipse survives the restore with
      // its shape already fixed.
      cairo_restore(cr);
      SetColor(cr, op.color);
      cairo_fill(cr);
      return;
    case blink::PaintOp::Type::kStrokePath:
      // Drops the current point that cairo_show_text leaves behind; cairo_arc would otherwise draw
      // a line from it to the start of the arc.
      cairo_new_path(cr);
      for (const blink::Path::Element& e : op.path.Elements()) {
        switch (e.type) {
          case blink::Path::ElementType::kMoveTo:
            cairo_move_to(cr, e.point.x(), e.point.y());
            break;
          case blink::Path::ElementType::kLineTo:
            cairo_line_to(cr, e.point.x(), e.point.y());
            break;
          case blink::Path::ElementType::kArc:
            // A zero scale would put the context into an error state, and nothing after it would
            // be drawn.
            if (!(e.radius_x > 0) || !(e.radius_y > 0))
              break;
            cairo_save(cr);
            cairo_translate(cr, e.point.x(), e.point.y());
            cairo_scale(cr, e.radius_x, e.radius_y);
            cairo_arc(cr, 0, 0, 1, e.start_angle, e.end_angle);
            // The scale must be gone before cairo_stroke, which shapes the pen by the matrix in
            // force: radii of 10 and 20 would give a line of uneven thickness.
            cairo_restore(cr);
            break;
        }
      }
      SetColor(cr, op.color);
      cairo_set_line_width(cr, op.stroke_thickness);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      cairo_stroke(cr);
      return;
    case blink::PaintOp::Type::kDrawText: {
      if (op.text.empty() || !(op.font_size > 0))
        return;
      // The recording measured every face as DejaVu Sans Bold.
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                             op.font_weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD
                                                   : CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, op.font_size);
      // Without hinting, glyph shapes and advances are not snapped to whole pixels. The context
      // keeps its own copy of the options, so this one is destroyed right after it is set.
      cairo_font_options_t* font_options = cairo_font_options_create();
      cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
      cairo_font_options_set_hint_style(font_options, CAIRO_HINT_STYLE_NONE);
      cairo_set_font_options(cr, font_options);
      cairo_font_options_destroy(font_options);
      SetColor(cr, op.color);
      // The origin is the left end of the baseline, not the top left corner of the text.
      cairo_move_to(cr, op.origin.x(), op.origin.y());
      cairo_show_text(cr, op.text.c_str());
      return;
    }
  }
}

// The visual rectangle of a display item line.
bool ParseItemLine(std::string_view line, gfx::Rect& visual_rect) {
  constexpr std::string_view kKey = " visual-rect=";
  size_t at = line.find(kKey);
  if (at == std::string_view::npos)
    return false;
  std::string_view value = line.substr(at + kKey.size());
  // When the rectangle ends the line, find gives npos and substr keeps everything.
  value = value.substr(0, value.find(' '));
  int v[4];
  if (!blink::ParseIntList(value, v, 4) || v[2] < 0 || v[3] < 0)
    return false;
  // Written even when the range check then fails, so callers may use the rectangle only after a
  // true result.
  visual_rect = gfx::Rect(v[0], v[1], v[2], v[3]);
  return InRange(visual_rect);
}

}  // namespace

// On failure the picture stays as it was. On success error is not touched, so an older message may
// remain in it.
bool Render(std::string_view dump,
            const Options& options,
            Picture& picture,
            std::string& error) {
  std::vector<blink::PaintOp> ops;
  gfx::Rect bounds;
  size_t line_number = 0;
  while (!dump.empty()) {
    size_t end = dump.find('\n');
    std::string_view line = dump.substr(0, end);
    dump = end == std::string_view::npos ? std::string_view()
                                         : dump.substr(end + 1);
    // Empty lines are counted too, so the number in an error matches the dump.
    ++line_number;
    if (line.empty())
      continue;
    if (line.starts_with("  ")) {
      blink::PaintOp op;
      if (!blink::ParsePaintOpLine(line.substr(2), op)) {
        error = "line " + std::to_string(line_number) + ": not an operation";
        return false;
      }
      ops.push_back(std::move(op));
      continue;
    }
    gfx::Rect visual_rect;
    if (!line.starts_with("display-item ") ||
        !ParseItemLine(line, visual_rect)) {
      error = "line " + std::to_string(line_number) + ": not a display item";
      return false;
    }
    bounds.Union(visual_rect);
  }
  // Has to come before the sums below: within these limits a side grows to at most 3 * 2^20.
  if ((options.field && !InRange(*options.field)) || options.margin < 0 ||
      options.margin > kMaxCoordinate) {
    error = "the field or its margin is out of range";
    return false;
  }
  gfx::Rect area = bounds;
  // A field of 40,40,300,40 with a margin of 8 keeps 32,32,316,56. The item rectangles then play
  // no part, and drawing outside this area is cut off.
  if (options.field) {
    const gfx::Rect& f = *options.field;
    area = gfx::Rect(f.x() - options.margin, f.y() - options.margin,
                     f.width() + 2 * options.margin,
                     f.height() + 2 * options.margin);
  }
  if (area.IsEmpty() || area.width() > kMaxSide || area.height() > kMaxSide) {
    error = "the picture would be empty or larger than 4096 pixels a side";
    return false;
  }

  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, area.width(), area.height());
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, -area.x(), -area.y());
  // The page around the field.
  cairo_set_source_rgb(cr, 0.93, 0.94, 0.96);
  cairo_paint(cr);
  if (options.field) {
    const gfx::Rect& f = *options.field;
    cairo_rectangle(cr, f.x(), f.y(), f.width(), f.height());
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Keeps the rectangle as the current path, so the border is stroked along the same edge, half
    // inside the field and half outside.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  for (const blink::PaintOp& op : ops)
    Draw(cr, op);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  picture.width = area.width();
  picture.height = area.height();
  picture.pixels.resize(static_cast<size_t>(area.width()) * area.height());
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Copied row by row because cairo may pad its rows. The opaque background leaves every pixel
  // with full alpha, so cairo's premultiplied colours are the plain ones.
  for (int y = 0; y < area.height(); ++y) {
    std::memcpy(&picture.pixels[static_cast<size_t>(y) * area.width()],
                data + static_cast<size_t>(y) * stride,
                static_cast<size_t>(area.width()) * 4);
  }
  cairo_surface_destroy(surface);
  return true;
}

bool WritePng(const Picture& picture, const std::string& path) {
  if (picture.width <= 0 || picture.height <= 0)
    return false;
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(data + static_cast<size_t>(y) * stride,
                &picture.pixels[static_cast<size_t>(y) * picture.width],
                static_cast<size_t>(picture.width) * 4);
  }
  // Tells cairo that the pixels were changed directly, so that it does not rely on what it knew of
  // them before.
  cairo_surface_mark_dirty(surface);
  bool ok =
      cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

void ReleaseFontCaches() {
  // Cairo goes first because its own caches hold fontconfig objects. No surface or context may be
  // alive here; Render and WritePng destroy theirs before returning.
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace grammar_badge_snapshot
