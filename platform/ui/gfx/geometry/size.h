#ifndef UI_GFX_GEOMETRY_SIZE_H_
#define UI_GFX_GEOMETRY_SIZE_H_

namespace gfx {

// A width and a height; negative values count as 0.
class Size {
 public:
  constexpr Size() = default;
  constexpr Size(int width, int height)
      : width_(width < 0 ? 0 : width), height_(height < 0 ? 0 : height) {}

  constexpr int width() const { return width_; }
  constexpr int height() const { return height_; }

 private:
  int width_ = 0;
  int height_ = 0;
};

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_SIZE_H_
