/*
 * Turns the manifest's page-override dictionary into a URLOverrides value. Parse checks the
 * value's type, then the number of entries, then each entry, and stops at the first failure with
 * one of two fixed error texts. The result is built in a local and moved out last, so a failed
 * parse leaves the caller's `overrides` as they were.
 */
#include "didive/common/extensions/manifest_handlers/didive_url_overrides_handler.h"

#include <string_view>

#include "extensions/common/extension.h"
#include "extensions/common/kestrel_ui_extension.h"

namespace extensions {

namespace {

constexpr char kUrlOverrides[] = "didive_url_overrides";
constexpr char kInvalidOverrides[] =
    "Invalid value for 'didive_url_overrides'.";
// The count is tested before the entries: an ordinary extension with "newtab" and an unknown page
// gets this text, not kInvalidOverrides.
constexpr char kMultipleOverrides[] =
    "An extension cannot override more than one page.";

constexpr std::string_view kPages[] = {"newtab", "bookmarks", "history",
                                       "activationmessage", "keyboard"};

// The match is exact, case included: "NewTab" is refused.
bool IsOverridablePage(std::string_view name) {
  for (std::string_view page : kPages) {
    if (page == name)
      return true;
  }
  return false;
}

}  // namespace

// static
bool URLOverridesHandler::Parse(const Extension& extension,
                                URLOverrides* overrides,
                                std::string* error) {
  const base::Value* value = extension.manifest().Find(kUrlOverrides);
  if (!value)
    return true;
  const base::Value::Dict* dict = value->GetIfDict();
  if (!dict) {
    *error = kInvalidOverrides;
    return false;
  }
  // The UI extension may replace several pages.
  if (dict->size() > 1 && !IsUiExtensionId(extension.id())) {
    *error = kMultipleOverrides;
    return false;
  }
  // An empty dictionary also gets here and succeeds, replacing `overrides` with an empty map.
  URLOverrides parsed;
  for (const auto [page, path] : *dict) {
    const std::string* text = path.GetIfString();
    if (!IsOverridablePage(page) || !text || text->empty()) {
      *error = kInvalidOverrides;
      return false;
    }
    parsed.pages[page] = *text;
  }
  *overrides = std::move(parsed);
  return true;
}

}  // namespace extensions
