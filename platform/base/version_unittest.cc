/*
 * Runs a table of texts through the parser, then checks printing and the default version.
 */
#include "base/version.h"

#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(VersionTest, Parsing) {
  struct Case {
    const char* text;
    std::vector<uint32_t> components;  // Empty: invalid.
  };
  // The limits sit side by side: 4294967295 is the largest 32-bit value and parses, while
  // 4294967296 makes the whole version invalid.
  const Case kCases[] = {
      {"132.0.6834.83", {132, 0, 6834, 83}},
      {"1", {1}},
      {"01.2", {1, 2}},
      {"4294967295.0", {4294967295u, 0}},
      {"", {}},
      {".", {}},
      {"1.", {}},
      {".1", {}},
      {"1..2", {}},
      {"1.-2", {}},
      {"1.+2", {}},
      {" 1.2", {}},
      {"1.2 ", {}},
      {"1.2a", {}},
      {"4294967296.0", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Version version(c.text);
    EXPECT_EQ(!c.components.empty(), version.IsValid());
    EXPECT_EQ(c.components, version.components());
  }
  EXPECT_EQ("132.0.6834.83", Version("132.0.6834.83").GetString());
  // Components are kept as numbers, so a leading zero is not printed back.
  EXPECT_EQ("1.2", Version("01.2").GetString());
  EXPECT_EQ("invalid", Version("x").GetString());
  EXPECT_FALSE(Version().IsValid());
}

}  // namespace
}  // namespace base
