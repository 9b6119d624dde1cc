/*
 * Exercises the version rule on a table of sizes, then claims structs from a buffer built by hand
 * and from raw bytes with a broken header.
 */
#include "mojo/public/cpp/bindings/lib/validation_context.h"

#include <vector>

#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/lib/buffer.h"

namespace mojo::internal {
namespace {

TEST(MojoValidationTest, StructVersions) {
  const StructVersionSize known[] = {{0, 16}, {2, 24}, {5, 40}};
  struct Case {
    uint32_t num_bytes;
    uint32_t version;
    bool valid;
  };
  // Versions 0, 2 and 5 need their exact size, so 32 bytes fail for version 2. Others need a
  // minimum: version 1 takes 16 from version 0, and version 9 takes 40 from version 5, so 48
  // passes and 32 fails.
  const Case cases[] = {
      {16, 0, true}, {24, 0, false}, {8, 0, false},  {16, 1, true},
      {8, 1, false}, {24, 2, true},  {32, 2, false}, {32, 3, true},
      {40, 5, true}, {48, 5, false}, {48, 9, true},  {32, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.num_bytes << " v" << c.version);
    EXPECT_EQ(ValidationContext::ValidateStructVersion({c.num_bytes, c.version},
                                                       known),
              c.valid);
  }
}

TEST(MojoValidationTest, HeadersAndRanges) {
  Buffer buffer;
  size_t first = buffer.AllocateStruct(16, 0);
  size_t second = buffer.AllocateStruct(24, 1);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 16u);
  // The bool is bit 3 of byte 8 and the integer fills bytes 12 to 15, so neither write disturbs
  // the other.
  WriteBool(buffer.data(), 8, 3, true);
  WriteScalar<int32_t>(buffer.data(), 12, -5);
  EXPECT_TRUE(ReadBool(buffer.data(), 8, 3));
  EXPECT_FALSE(ReadBool(buffer.data(), 8, 2));
  EXPECT_EQ(ReadScalar<int32_t>(buffer.data(), 12), -5);
  EXPECT_EQ(buffer.data()[12], 0xfb);  // little-endian

  ValidationContext context(buffer.data(), buffer.size());
  EXPECT_TRUE(context.IsValidRange(0, 40));
  EXPECT_FALSE(context.IsValidRange(1, 40));
  // An offset past the end fails even for an empty range; 40, the end itself, would pass.
  EXPECT_FALSE(context.IsValidRange(41, 0));
  std::optional<StructHeader> header =
      context.ValidateStructHeaderAndClaimMemory(0);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->num_bytes, 16u);
  // Claimed memory cannot be claimed again, nor can a misaligned header.
  EXPECT_FALSE(context.ValidateStructHeaderAndClaimMemory(0));
  // 20 is beyond the claimed 16 bytes, so alignment alone refuses it. The claim at 16 then
  // succeeds because the failed attempts did not move the mark.
  EXPECT_FALSE(context.ValidateStructHeaderAndClaimMemory(20));
  header = context.ValidateStructHeaderAndClaimMemory(16);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->version, 1u);

  // The first four bytes give a size of 12: larger than a header, but no multiple of 8.
  std::vector<uint8_t> bad = {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ValidationContext(bad.data(), bad.size())
                   .ValidateStructHeaderAndClaimMemory(0));  // not aligned
  // 24 is a multiple of 8, but the message has only 16 bytes.
  bad[0] = 24;
  EXPECT_FALSE(ValidationContext(bad.data(), bad.size())
                   .ValidateStructHeaderAndClaimMemory(0));  // past the end
}

}  // namespace
}  // namespace mojo::internal
