/*
 * Feeds small JSON dictionaries to the action parser and checks the fields or the error text that
 * come back. Parse does the JSON step for the tests and defaults to the "action" type, the one
 * type for which the default state is read. The tests cover presence of the product's key, a full
 * dictionary, defaults, and which error is reported when several values are bad.
 */
#include "extensions/common/api/extension_action/action_info.h"

#include <string>

#include "base/json/json_reader.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

std::unique_ptr<ActionInfo> Parse(
    const char* json,
    std::string* error,
    ActionInfo::Type type = ActionInfo::Type::kAction) {
  std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(json);
  // Null is also the parser's answer to a bad dictionary, so a typing mistake in a test's JSON
  // must fail here rather than pass as an expected refusal.
  EXPECT_TRUE(dict) << json;
  if (!dict)
    return nullptr;
  return ExtensionActionManifest(*dict, type, error);
}

// "open_in_kestrel" counts by presence: its value is never read and never
// an error.
TEST(ActionInfoTest, OpenInKestrelByPresence) {
  // The values cover true, false, a number, a string, null and a dictionary; the two rows without
  // the key show that the flag is not set by other content.
  struct Case {
    const char* json;
    bool open_in_kestrel;
  } cases[] = {
      {R"({})", false},
      {R"({"default_title": "t"})", false},
      {R"({"open_in_kestrel": true})", true},
      {R"({"open_in_kestrel": false})", true},
      {R"({"open_in_kestrel": 1})", true},
      {R"({"open_in_kestrel": "x"})", true},
      {R"({"open_in_kestrel": null})", true},
      {R"({"open_in_kestrel": {"a": [1]}})", true},
  };
  // The key is read outside the branch for the "action" type, so all three types must give the
  // same result.
  for (ActionInfo::Type type :
       {ActionInfo::Type::kAction, ActionInfo::Type::kBrowser,
        ActionInfo::Type::kPage}) {
    for (const Case& c : cases) {
      std::string error;
      std::unique_ptr<ActionInfo> info = Parse(c.json, &error, type);
      // The next check dereferences the result, so a null one has to end the test.
      ASSERT_TRUE(info) << c.json << ": " << error;
      EXPECT_EQ(info->open_in_kestrel, c.open_in_kestrel) << c.json;
      EXPECT_TRUE(error.empty());
    }
  }
}

TEST(ActionInfoTest, Keys) {
  std::string error;
  // Every key is given with a value that differs from the field's default, so a key that was
  // skipped would show.
  std::unique_ptr<ActionInfo> info = Parse(
      R"({"default_icon": {"16": "a.png", "32": "b.png"},
          "default_title": "Title", "open_in_kestrel": false,
          "default_popup": "popup.html", "default_state": "disabled"})",
      &error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->default_icon,
            (std::map<int, std::string>{{16, "a.png"}, {32, "b.png"}}));
  EXPECT_EQ(info->default_title, "Title");
  // The JSON says false, yet the key is there, and that is what sets the flag.
  EXPECT_TRUE(info->open_in_kestrel);
  EXPECT_EQ(info->default_popup, "popup.html");
  EXPECT_EQ(info->default_state, ActionInfo::DefaultState::kDisabled);

  info = Parse(R"({"default_icon": "i.png"})", &error);
  ASSERT_TRUE(info) << error;
  // A plain string has no size, so its path is filed under 0.
  EXPECT_EQ(info->default_icon, (std::map<int, std::string>{{0, "i.png"}}));
  EXPECT_EQ(info->default_state, ActionInfo::DefaultState::kEnabled);
}

// Errors come in key order; "open_in_kestrel" never adds one.
TEST(ActionInfoTest, Errors) {
  // Two rows hold two bad values each. With a bad title written before a bad icon, the icon is
  // still reported, because the parser looks keys up in its own order and not in that of the JSON.
  // A bad popup likewise hides a bad default state.
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"default_icon": 1})", "Invalid value for 'default_icon'."},
      {R"({"default_icon": {"x": "a.png"}})",
       "Invalid value for 'default_icon'."},
      {R"({"default_icon": {"16": 3}})", "Invalid value for 'default_icon'."},
      {R"({"default_icon": ""})", "Invalid value for 'default_icon'."},
      {R"({"default_title": 1, "default_icon": 2})",
       "Invalid value for 'default_icon'."},
      {R"({"default_title": [], "open_in_kestrel": 1})",
       "Invalid value for 'default_title'."},
      {R"({"open_in_kestrel": "x", "default_popup": 1})",
       "Invalid value for 'default_popup'."},
      {R"({"default_state": "on"})",
       "Invalid value for 'action.default_state'."},
      {R"({"default_popup": 2, "default_state": 1})",
       "Invalid value for 'default_popup'."},
  };
  for (const Case& c : cases) {
    std::string error;
    // Null alone would not tell which check refused the dictionary, so the text is compared as
    // well.
    EXPECT_FALSE(Parse(c.json, &error)) << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
  // Only "action" has a default state.
  std::string error;
  EXPECT_TRUE(
      Parse(R"({"default_state": "on"})", &error, ActionInfo::Type::kBrowser));
}

}  // namespace
}  // namespace extensions
