/*
 * Runs the origin lookup over a table of command lines, each set up for one round, and compares
 * the parsed URL with the expected text or expects it to be invalid.
 */
#include "components/translate/core/common/translate_util.h"

#include <string>
#include <vector>

#include "base/test/scoped_command_line.h"
#include "gtest/gtest.h"

namespace translate {
namespace {

TEST(TranslateUtilTest, SwitchReplacesTheProductOrigin) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    const char* expected_spec;  // nullptr: an invalid, empty URL
  } cases[] = {
      {"absent", {}, "https://translate.kestrel.example/"},
      {"other switches only",
       {"lang=de"},
       "https://translate.kestrel.example/"},
      {"given",
       {"translate-security-origin=https://translate.test:8443/"},
       "https://translate.test:8443/"},
      {"empty", {"translate-security-origin="}, nullptr},
      {"not a URL", {"translate-security-origin=not a url"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::test::ScopedCommandLine command_line(c.switches);
    GURL origin = ResolveTranslateSecurityOrigin();
    if (c.expected_spec) {
      // Stops here on an invalid URL, because spec() is only meant for valid ones.
      ASSERT_TRUE(origin.is_valid());
      EXPECT_EQ(origin.spec(), c.expected_spec);
    } else {
      // A fallback to the constant would give a valid URL, so this shows that an unusable switch
      // value still replaces it.
      EXPECT_FALSE(origin.is_valid());
    }
  }
}

}  // namespace
}  // namespace translate
