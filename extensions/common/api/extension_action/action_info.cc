/*
 * Turns an extension's action dictionary into an ActionInfo, checking one key after another. An
 * absent key leaves the field at its default; the first value of the wrong kind sets the error and
 * ends the parse, so a caller gets either a complete result or null. Icons go through their own
 * helpers, which accept a single path or a dictionary of paths by size.
 */
#include "extensions/common/api/extension_action/action_info.h"

#include <charconv>
#include <string_view>

namespace extensions {

namespace {

constexpr char kInvalidDefaultIcon[] = "Invalid value for 'default_icon'.";
constexpr char kInvalidDefaultTitle[] = "Invalid value for 'default_title'.";
constexpr char kInvalidDefaultPopup[] = "Invalid value for 'default_popup'.";
constexpr char kInvalidDefaultState[] =
    "Invalid value for 'action.default_state'.";

// A size key of "default_icon": a positive decimal number of pixels.
bool ParseIconSize(std::string_view text, int* size) {
  // Refusing a leading zero rules out "016" and also "0", the key under which ParseIcons stores a
  // path without a size.
  if (text.empty() || text.front() == '0')
    return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *size);
  // The whole text must be used and fit an int: "16px" stops at 'p', an overflowing number sets
  // ec, and "-5" parses but is not positive.
  return ec == std::errc() && ptr == end && *size > 0;
}

bool ParseIcons(const base::Value& value, std::map<int, std::string>* icons) {
  if (const std::string* path = value.GetIfString()) {
    if (path->empty())
      return false;
    (*icons)[0] = *path;
    return true;
  }
  const base::Value::Dict* dict = value.GetIfDict();
  if (!dict)
    return false;
  // Entries are stored as they are checked, so a failure can leave earlier ones in the map; the
  // caller then drops the whole ActionInfo.
  for (const auto [key, entry] : *dict) {
    int size = 0;
    const std::string* path = entry.GetIfString();
    if (!ParseIconSize(key, &size) || !path || path->empty())
      return false;
    (*icons)[size] = *path;
  }
  // An empty dictionary also gets here and gives no icons without an error.
  return true;
}

}  // namespace

ActionInfo::ActionInfo(Type type) : type(type) {}

ActionInfo::~ActionInfo() = default;

std::unique_ptr<ActionInfo> ExtensionActionManifest(
    const base::Value::Dict& dict,
    ActionInfo::Type type,
    std::string* error) {
  auto info = std::make_unique<ActionInfo>(type);

  if (const base::Value* icon = dict.Find("default_icon")) {
    if (!ParseIcons(*icon, &info->default_icon)) {
      *error = kInvalidDefaultIcon;
      return nullptr;
    }
  }

  if (const base::Value* title = dict.Find("default_title")) {
    const std::string* text = title->GetIfString();
    // Only the kind is checked: an empty title is accepted, unlike an empty icon path.
    if (!text) {
      *error = kInvalidDefaultTitle;
      return nullptr;
    }
    info->default_title = *text;
  }

  // Only the key's presence counts; its value is not read.
  if (dict.contains("open_in_kestrel"))
    info->open_in_kestrel = true;

  if (const base::Value* popup = dict.Find("default_popup")) {
    const std::string* path = popup->GetIfString();
    if (!path) {
      *error = kInvalidDefaultPopup;
      return nullptr;
    }
    info->default_popup = *path;
  }

  // For the other two types the key is ignored, even with a bad value, and the state stays
  // enabled.
  if (type == ActionInfo::Type::kAction) {
    if (const base::Value* state = dict.Find("default_state")) {
      const std::string* text = state->GetIfString();
      // The text is null for a value that is not a string, which then ends in the same error as an
      // unknown word.
      if (text && *text == "enabled") {
        info->default_state = ActionInfo::DefaultState::kEnabled;
      } else if (text && *text == "disabled") {
        info->default_state = ActionInfo::DefaultState::kDisabled;
      } else {
        *error = kInvalidDefaultState;
        return nullptr;
      }
    }
  }
  return info;
}

}  // namespace extensions
