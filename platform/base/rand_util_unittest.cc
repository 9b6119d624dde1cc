#include "base/rand_util.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(RandUtilTest, DrawsDiffer) {
  std::array<uint8_t, 32> a{};
  std::array<uint8_t, 32> b{};
  RandBytes(a);
  RandBytes(b);
  EXPECT_NE(a, b);
  EXPECT_NE(RandBytesAsString(32), RandBytesAsString(32));
  EXPECT_EQ(32u, RandBytesAsString(32).size());
}

TEST(RandUtilTest, ZeroLengthIsFine) {
  RandBytes(nullptr, 0);
  RandBytes(span<uint8_t>());
  EXPECT_TRUE(RandBytesAsString(0).empty());
}

TEST(RandUtilTest, FillsTheWholeBuffer) {
  // A byte the generator skipped would keep its fill value in every draw;
  // a byte that was written keeps it in all 16 with chance 2^-128.
  constexpr size_t kSize = 1000;
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xff}}) {
    std::vector<bool> ever_changed(kSize, false);
    for (int draw = 0; draw < 16; ++draw) {
      std::vector<uint8_t> buffer(kSize, fill);
      // Odd offset and length, through the pointer form.
      RandBytes(buffer.data() + 1, kSize - 2);
      EXPECT_EQ(fill, buffer.front());
      EXPECT_EQ(fill, buffer.back());
      for (size_t i = 1; i + 1 < kSize; ++i) {
        if (buffer[i] != fill)
          ever_changed[i] = true;
      }
    }
    for (size_t i = 1; i + 1 < kSize; ++i)
      EXPECT_TRUE(ever_changed[i]) << "byte " << i;
  }
}

TEST(RandUtilTest, LargeDrawIsNotConstant) {
  // Large requests may be served in parts; the end must still be random.
  std::vector<uint8_t> buffer(1 << 20, 0);
  RandBytes(buffer);
  size_t zeros_at_end = 0;
  for (size_t i = buffer.size() - 64; i < buffer.size(); ++i)
    zeros_at_end += buffer[i] == 0;
  EXPECT_LT(zeros_at_end, 16u);
}

}  // namespace
}  // namespace base
