/*
 * Reads the "commands" key of an extension's manifest into a list of commands, stopping at the
 * first fault with a message that names the command where there is one. For each entry, the
 * platform's shortcut text is picked first, then split at the plus signs and checked against the
 * tables of keys and modifiers. Media keys take a separate path: they allow no modifiers and do
 * not count towards the limit. Entries read before a fault stay in `info`, so its contents are
 * complete only when Parse returns true.
 */
#include "didive/common/extensions/api/commands/commands_handler.h"

#include <string_view>

#include "extensions/common/extension.h"
#include "extensions/common/kestrel_ui_extension.h"

namespace extensions {

namespace {

constexpr char kCommands[] = "commands";
constexpr char kInvalidCommands[] = "Invalid value for 'commands'.";
constexpr char kTooManyShortcuts[] =
    "Too many shortcuts specified for 'commands': The maximum is *.";

constexpr std::string_view kMediaKeys[] = {"MediaNextTrack", "MediaPlayPause",
                                           "MediaPrevTrack", "MediaStop"};
constexpr std::string_view kModifiers[] = {"Ctrl",    "Alt",     "Shift",
                                           "Command", "MacCtrl", "Search"};
constexpr std::string_view kNamedKeys[] = {
    "Comma",  "Period", "Home", "End",  "PageUp", "PageDown", "Space",
    "Insert", "Delete", "Up",   "Down", "Left",   "Right"};

// Taking the array by reference lets N be deduced from each table. The match is exact and
// case-sensitive, so "ctrl" is not "Ctrl".
template <size_t N>
bool IsOneOf(std::string_view text, const std::string_view (&list)[N]) {
  for (std::string_view entry : list) {
    if (entry == text)
      return true;
  }
  return false;
}

// Fills in the first asterisk only, so an asterisk inside `value`, such as in a command's name, is
// left alone.
std::string ReplaceAsterisk(std::string_view format, std::string_view value) {
  std::string out(format);
  size_t star = out.find('*');
  if (star != std::string::npos)
    out.replace(star, 1, value);
  return out;
}

bool IsPlainKey(std::string_view key) {
  if (key.size() == 1)
    return (key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9');
  // A lone "F" was already handled as a letter. No named key starts with F, so failing inside this
  // branch hides none of them, and at most two digits keep `number` below 100.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int number = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9')
        return false;
      number = number * 10 + (c - '0');
    }
    // The test for a leading zero refuses "F05", which would otherwise count as 5. "F12" passes
    // and "F13" does not.
    return key[1] != '0' && number >= 1 && number <= 12;
  }
  return IsOneOf(key, kNamedKeys);
}

// Checks a shortcut such as "Ctrl+Shift+Y" or "MediaPlayPause". A media key
// stands alone; any other key needs Ctrl, Alt, Command or MacCtrl.
bool ParseShortcut(std::string_view text, bool* is_media_key) {
  std::vector<std::string_view> tokens;
  while (true) {
    // "Ctrl+Shift+Y" splits into "Ctrl", "Shift" and "Y". A trailing plus leaves an empty last
    // token, which is no key and so fails below.
    size_t plus = text.find('+');
    tokens.push_back(text.substr(0, plus));
    if (plus == std::string_view::npos)
      break;
    text.remove_prefix(plus + 1);
  }
  // The loop pushes a token before it can stop, so there is a last one even for empty text.
  std::string_view key = tokens.back();
  tokens.pop_back();
  if (IsOneOf(key, kMediaKeys)) {
    *is_media_key = true;
    // "Ctrl+MediaStop" fails here with the flag already set, so the flag counts only when the
    // result is true.
    return tokens.empty();
  }
  *is_media_key = false;
  if (!IsPlainKey(key))
    return false;
  bool has_main_modifier = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!IsOneOf(tokens[i], kModifiers))
      return false;
    for (size_t j = 0; j < i; ++j) {
      if (tokens[j] == tokens[i])
        return false;
    }
    // Shift and Search are allowed but do not suffice: "Shift+Y" fails, while "Ctrl+Shift+Y"
    // passes through its Ctrl.
    has_main_modifier |= tokens[i] != "Shift" && tokens[i] != "Search";
  }
  return has_main_modifier;
}

// The suggested key for this platform: a string, or a dictionary by
// platform from which the Windows key, else the default, is taken.
bool ParseSuggestedKey(const base::Value* value, std::string* accelerator) {
  if (!value)
    return true;
  if (const std::string* text = value->GetIfString()) {
    *accelerator = *text;
    return true;
  }
  const base::Value::Dict* by_platform = value->GetIfDict();
  if (!by_platform)
    return false;
  // All entries are checked before one is chosen, so a value of the wrong type for another
  // platform fails too. The GetString call below relies on this. The shortcut text of platforms
  // not chosen is not parsed.
  for (const auto [platform, key] : *by_platform) {
    if (platform != "default" && platform != "windows" && platform != "mac" &&
        platform != "linux" && platform != "didiveos") {
      return false;
    }
    if (!key.is_string())
      return false;
  }
  // With only "mac" given, `accelerator` stays empty and the result is still true: the command
  // simply has no shortcut here.
  const base::Value* chosen = by_platform->Find("windows");
  if (!chosen)
    chosen = by_platform->Find("default");
  if (chosen)
    *accelerator = chosen->GetString();
  return true;
}

}  // namespace

// static
bool CommandsHandler::Parse(const Extension& extension,
                            CommandsInfo* info,
                            std::string* error) {
  const base::Value* value = extension.manifest().Find(kCommands);
  if (!value)
    return true;
  const base::Value::Dict* commands = value->GetIfDict();
  if (!commands) {
    *error = kInvalidCommands;
    return false;
  }
  // The UI extension's shortcuts are not limited.
  const bool limited = !IsUiExtensionId(extension.id()) &&
                       !extension.HasAPIPermission(
                           mojom::APIPermissionID::kCommandsAccessibility);
  int shortcuts = 0;
  for (const auto [name, entry] : *commands) {
    const base::Value::Dict* dict = entry.GetIfDict();
    if (!dict || name.empty()) {
      *error = ReplaceAsterisk("Contents of 'commands[*]' invalid.", name);
      return false;
    }
    Command command;
    command.name = name;
    if (const base::Value* description = dict->Find("description")) {
      if (!description->is_string()) {
        *error = ReplaceAsterisk("Invalid value for 'commands[*].description'.",
                                 name);
        return false;
      }
      command.description = description->GetString();
    }
    // The order matters: ParseSuggestedKey fills the accelerator that the later operands read. An
    // empty one skips the grammar check.
    if (!ParseSuggestedKey(dict->Find("suggested_key"), &command.accelerator) ||
        (!command.accelerator.empty() &&
         !ParseShortcut(command.accelerator, &command.is_media_key))) {
      *error = ReplaceAsterisk("Invalid value for 'commands[*].suggested_key'.",
                               name);
      return false;
    }
    // The media key test comes before the increment, so such keys are never counted. The fifth
    // other shortcut makes the count 5, above the maximum of 4, and fails if the extension is
    // limited.
    if (!command.accelerator.empty() && !command.is_media_key &&
        ++shortcuts > kMaxShortcuts && limited) {
      *error =
          ReplaceAsterisk(kTooManyShortcuts, std::to_string(kMaxShortcuts));
      return false;
    }
    info->commands.push_back(std::move(command));
  }
  return true;
}

}  // namespace extensions
