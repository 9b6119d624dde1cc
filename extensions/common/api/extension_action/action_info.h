#ifndef EXTENSIONS_COMMON_API_EXTENSION_ACTION_ACTION_INFO_H_
#define EXTENSIONS_COMMON_API_EXTENSION_ACTION_ACTION_INFO_H_

#include <map>
#include <memory>
#include <string>

#include "base/values.h"

namespace extensions {

// What an extension's "action", "browser_action" or "page_action"
// dictionary declares.
struct ActionInfo {
  enum class Type { kBrowser, kPage, kAction };
  enum class DefaultState { kEnabled, kDisabled };

  explicit ActionInfo(Type type);
  ~ActionInfo();

  Type type;
  // Icon paths by size in pixels; one path without a size is stored at 0.
  std::map<int, std::string> default_icon;
  std::string default_title;
  // Set when the dictionary has the key "open_in_kestrel", whatever its
  // value: the browser opens the action in its own kind of view.
  bool open_in_kestrel = false;
  // A path inside the extension; empty for none.
  std::string default_popup;
  DefaultState default_state = DefaultState::kEnabled;
};

// Parses an action dictionary's keys "default_icon", "default_title",
// "open_in_kestrel", "default_popup" and "default_state", in this order.
// Null, with `error` set, for a value of the wrong kind.
std::unique_ptr<ActionInfo> ExtensionActionManifest(
    const base::Value::Dict& dict,
    ActionInfo::Type type,
    std::string* error);

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_API_EXTENSION_ACTION_ACTION_INFO_H_
