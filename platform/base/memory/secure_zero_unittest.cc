/*
 * Wipes a string, a vector, an array and part of a raw buffer through SecureZeroBuffer, and checks
 * that the bytes become zero while each length stays the same.
 */
#include "base/memory/secure_zero.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(SecureZeroTest, ZerosEveryOverload) {
  std::string s = "secret token";
  SecureZeroBuffer(s);
  EXPECT_EQ(std::string(12, '\0'), s);

  std::vector<uint8_t> v = {1, 2, 3, 4, 5};
  SecureZeroBuffer(v);
  EXPECT_EQ(std::vector<uint8_t>(5, 0), v);

  std::array<uint8_t, 4> a = {9, 9, 9, 9};
  SecureZeroBuffer(a);
  EXPECT_EQ((std::array<uint8_t, 4>{}), a);

  // Only the span's bytes are touched.
  uint8_t raw[6] = {1, 1, 1, 1, 1, 1};
  SecureZeroBuffer(span<uint8_t>(raw + 1, 4));
  EXPECT_EQ(1, raw[0]);
  for (int i = 1; i < 5; ++i)
    EXPECT_EQ(0, raw[i]);
  EXPECT_EQ(1, raw[5]);

  // A null pointer with length zero is accepted; returning from the call is the whole check.
  SecureZeroBuffer(nullptr, 0);
}

}  // namespace
}  // namespace base
