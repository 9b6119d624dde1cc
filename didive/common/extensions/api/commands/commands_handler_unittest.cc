/*
 * Runs the parsers of the "commands" and "didive_url_overrides" manifest keys on extensions built
 * from JSON text. Each test walks a table of manifests and compares both the result and the exact
 * error text. The extension ID is part of the input, because the UI extension is exempt from the
 * limits on shortcuts and on overridden pages. An ID that differs from the UI extension's in one
 * character shows that a near match earns no exemption.
 */
#include "didive/common/extensions/api/commands/commands_handler.h"

#include <string>

#include "base/check.h"
#include "base/json/json_reader.h"
#include "didive/common/extensions/manifest_handlers/didive_url_overrides_handler.h"
#include "extensions/common/extension.h"
#include "extensions/common/kestrel_ui_extension.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

constexpr char kOtherId[] = "abcdefghijklmnopabcdefghijklmnop";

// Builds an extension or ends the run, since a broken fixture would make the later checks
// meaningless. Malformed "commands" values pass through here as well, so Create has to accept them
// and leave the fault for Parse to report.
scoped_refptr<Extension> Make(const std::string& json, std::string_view id) {
  std::optional<base::Value::Dict> manifest = base::JSONReader::ReadDict(json);
  CHECK(manifest) << json;
  std::string error;
  scoped_refptr<Extension> extension =
      Extension::Create(*manifest, mojom::ManifestLocation::kComponent,
                        Extension::NO_FLAGS, id, &error);
  CHECK(extension) << error;
  return extension;
}

// Swaps the first character for 'a', or for 'b' if it already is 'a', so the result always differs
// from the UI extension's ID and keeps its length.
std::string NearUiId() {
  std::string id(kUiExtensionId);
  id[0] = id[0] == 'a' ? 'b' : 'a';
  return id;
}

// A "commands" dictionary of `shortcuts` commands with a shortcut each,
// plus `media` commands on media keys.
std::string Commands(int shortcuts, int media, const char* permissions = "[]") {
  static const char* const kMedia[] = {"MediaNextTrack", "MediaPlayPause",
                                       "MediaPrevTrack", "MediaStop"};
  std::string json = R"({"manifest_version": 3, "permissions": )" +
                     std::string(permissions) + R"(, "commands": {)";
  // The letter follows the index, so 12 shortcuts use Ctrl+Shift+A to Ctrl+Shift+L. Beyond 26 the
  // character would no longer be a letter and the shortcut would be refused for the wrong reason.
  for (int i = 0; i < shortcuts; ++i) {
    json += "\"c" + std::to_string(i) + R"(": {"suggested_key": "Ctrl+Shift+)" +
            std::string(1, static_cast<char>('A' + i)) + R"("},)";
  }
  // The index wraps round after four, so larger counts repeat media keys under new command names.
  for (int i = 0; i < media; ++i) {
    json += "\"m" + std::to_string(i) + R"(": {"suggested_key": ")" +
            kMedia[i % 4] + R"("},)";
  }
  // Each entry above ends with a comma, so this last one closes the JSON properly. It also adds
  // one command without a shortcut, which must be parsed but not counted.
  json += R"("plain": {"description": "no shortcut"}}})";
  return json;
}

// Tries both sides of the limit: four shortcuts pass and five fail, unless the permission or the
// UI extension's ID lifts it.
TEST(CommandsHandlerTest, ShortcutLimit) {
  // The table holds a view of this string, so it has to outlive the loop.
  const std::string near = NearUiId();
  struct Case {
    int shortcuts;
    int media;
    const char* permissions;
    std::string_view id;
    bool ok;
  } cases[] = {
      {4, 0, "[]", kOtherId, true},
      {5, 0, "[]", kOtherId, false},
      {5, 0, "[]", near, false},
      // Media keys do not count.
      {4, 4, "[]", kOtherId, true},
      {5, 0, R"(["commands.accessibility"])", kOtherId, true},
      {8, 0, R"(["commands.accessibility"])", kOtherId, true},
      // The UI extension's shortcuts are not limited.
      {5, 0, "[]", kUiExtensionId, true},
      {12, 2, "[]", kUiExtensionId, true},
  };
  for (const Case& c : cases) {
    scoped_refptr<Extension> extension =
        Make(Commands(c.shortcuts, c.media, c.permissions), c.id);
    // Parse appends to the list, so each case needs an empty one for the size check to hold.
    CommandsInfo info;
    std::string error;
    EXPECT_EQ(CommandsHandler::Parse(*extension, &info, &error), c.ok)
        << c.shortcuts << " " << c.media << " " << c.id;
    if (c.ok) {
      // The extra one is the "plain" command: 12 shortcuts and 2 media keys give 15 commands.
      EXPECT_EQ(info.commands.size(),
                static_cast<size_t>(c.shortcuts + c.media + 1));
    } else {
      EXPECT_EQ(error,
                "Too many shortcuts specified for 'commands': The maximum is "
                "4.");
    }
  }
}

// Covers the choice of platform key first, then one malformed manifest for each kind of fault.
TEST(CommandsHandlerTest, Entries) {
  scoped_refptr<Extension> extension = Make(
      R"({"commands": {
        "a": {"suggested_key": {"default": "Alt+Q", "windows": "Ctrl+F5"},
              "description": "d"},
        "b": {"suggested_key": {"mac": "Command+B"}},
        "c": {"suggested_key": "MediaStop"}}})",
      kOtherId);
  CommandsInfo info;
  std::string error;
  ASSERT_TRUE(CommandsHandler::Parse(*extension, &info, &error)) << error;
  // The dictionary iterates in key order, so "a", "b" and "c" are at indices 0, 1 and 2.
  ASSERT_EQ(info.commands.size(), 3u);
  EXPECT_EQ(info.commands[0].accelerator, "Ctrl+F5");
  EXPECT_EQ(info.commands[0].description, "d");
  // A key given for "mac" alone yields an entry without a shortcut, not an error.
  EXPECT_EQ(info.commands[1].accelerator, "");
  EXPECT_TRUE(info.commands[2].is_media_key);

  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"commands": []})", "Invalid value for 'commands'."},
      {R"({"commands": {"a": 1}})", "Contents of 'commands[a]' invalid."},
      {R"({"commands": {"a": {"description": 2}}})",
       "Invalid value for 'commands[a].description'."},
      {R"({"commands": {"a": {"suggested_key": "Y"}}})",
       "Invalid value for 'commands[a].suggested_key'."},
      {R"({"commands": {"a": {"suggested_key": "Shift+Y"}}})",
       "Invalid value for 'commands[a].suggested_key'."},
      {R"({"commands": {"a": {"suggested_key": "Ctrl+Ctrl+Y"}}})",
       "Invalid value for 'commands[a].suggested_key'."},
      {R"({"commands": {"a": {"suggested_key": "Ctrl+MediaStop"}}})",
       "Invalid value for 'commands[a].suggested_key'."},
      {R"({"commands": {"a": {"suggested_key": "Ctrl+F13"}}})",
       "Invalid value for 'commands[a].suggested_key'."},
      {R"({"commands": {"a": {"suggested_key": {"tv": "Ctrl+Y"}}}})",
       "Invalid value for 'commands[a].suggested_key'."},
      {R"({"commands": {"a": {"suggested_key": 5}}})",
       "Invalid value for 'commands[a].suggested_key'."},
  };
  // `error` is shared by all rows, so each failing Parse has to overwrite the text of the one
  // before.
  for (const Case& c : cases) {
    CommandsInfo parsed;
    // The extension made here is a temporary that lives until the end of the full expression, long
    // enough for Parse to use it by reference.
    EXPECT_FALSE(
        CommandsHandler::Parse(*Make(c.json, kOtherId), &parsed, &error))
        << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
}

// An ordinary extension may override one page, whichever it is, while the UI extension may
// override several. Unknown page names and values that are not strings fail, the latter even for
// the UI extension.
TEST(URLOverridesHandlerTest, PagesPerExtension) {
  const std::string near = NearUiId();
  struct Case {
    const char* overrides;
    std::string_view id;
    const char* error;  // Empty when parsed.
  } cases[] = {
      {R"({"newtab": "n.html"})", kOtherId, ""},
      {R"({"keyboard": "k.html"})", kOtherId, ""},
      {R"({"newtab": "n.html", "history": "h.html"})", kOtherId,
       "An extension cannot override more than one page."},
      {R"({"newtab": "n.html", "history": "h.html"})", near,
       "An extension cannot override more than one page."},
      {R"({"newtab": "n.html", "history": "h.html"})", kUiExtensionId, ""},
      {R"({"newtab": "n.html", "bookmarks": "b.html", "history": "h.html",
           "activationmessage": "a.html", "keyboard": "k.html"})",
       kUiExtensionId, ""},
      {R"({"settings": "s.html"})", kOtherId,
       "Invalid value for 'didive_url_overrides'."},
      {R"({"newtab": 1})", kUiExtensionId,
       "Invalid value for 'didive_url_overrides'."},
      {R"(["newtab"])", kOtherId, "Invalid value for 'didive_url_overrides'."},
  };
  for (const Case& c : cases) {
    scoped_refptr<Extension> extension = Make(
        std::string(R"({"didive_url_overrides": )") + c.overrides + "}", c.id);
    URLOverrides overrides;
    std::string error;
    bool ok = URLOverridesHandler::Parse(*extension, &overrides, &error);
    // An empty expected error stands for success, so its first character being the terminator
    // means Parse should return true.
    EXPECT_EQ(ok, !*c.error) << c.overrides << " " << c.id;
    // On success this also requires that Parse left `error` untouched.
    EXPECT_EQ(error, c.error) << c.overrides << " " << c.id;
  }
  URLOverrides overrides;
  std::string error;
  ASSERT_TRUE(URLOverridesHandler::Parse(
      *Make(R"({"didive_url_overrides": {"newtab": "n.html",
                                         "history": "h.html"}})",
            kUiExtensionId),
      &overrides, &error));
  // The pages are kept under their manifest names with the paths as written, not resolved to full
  // URLs.
  EXPECT_EQ(overrides.pages, (std::map<std::string, std::string>{
                                 {"history", "h.html"}, {"newtab", "n.html"}}));
}

}  // namespace
}  // namespace extensions
