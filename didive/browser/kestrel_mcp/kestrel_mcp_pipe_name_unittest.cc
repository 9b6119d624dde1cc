/*
 * Checks IsValidPipeName against a table of names, most of them one step away from a valid one.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_name.h"

#include <string>

#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

std::u16string Name(std::u16string_view digits) {
  return std::u16string(kPipeNamePrefix) + std::u16string(digits);
}

TEST(PipeNameTest, OnlyThePrefixAndSixtyFourLowercaseHexDigits) {
  const std::u16string digits64(64, u'a');
  // The names ending in "g" or a space have the right length and prefix, so only the digit scan
  // can refuse them. The "mcX" and forward-slash names are also 85 characters long and fail on the
  // prefix alone.
  struct Case {
    std::u16string name;
    bool valid;
  } cases[] = {
      {Name(
           u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"),
       true},
      {Name(digits64), true},
      {Name(std::u16string(63, u'0')), false},
      {Name(std::u16string(65, u'0')), false},
      {Name(
           u"0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef"),
       false},
      {Name(std::u16string(63, u'0') + u"g"), false},
      {Name(std::u16string(63, u'0') + u" "), false},
      {u"\\\\.\\pipe\\kestrel-mcX-" + digits64, false},
      {u"//./pipe/kestrel-mcp-" + digits64, false},
      {u"\\\\server\\pipe\\kestrel-mcp-" + digits64.substr(0, 60), false},
      {u"", false},
      {std::u16string(kPipeNamePrefix), false},
  };
  for (const Case& c : cases) {
    // The names are plain ASCII, so narrowing them for the failure message loses nothing.
    EXPECT_EQ(c.valid, IsValidPipeName(c.name))
        << std::string(c.name.begin(), c.name.end());
  }
}

}  // namespace
}  // namespace kestrel_mcp
