#ifndef DIDIVE_COMMON_EXTENSIONS_API_COMMANDS_COMMANDS_HANDLER_H_
#define DIDIVE_COMMON_EXTENSIONS_API_COMMANDS_COMMANDS_HANDLER_H_

#include <string>
#include <vector>

namespace extensions {

class Extension;

// One entry of a manifest's "commands": its name, description and the
// keyboard shortcut suggested for this platform (empty for none).
struct Command {
  std::string name;
  std::string description;
  std::string accelerator;
  bool is_media_key = false;
};

struct CommandsInfo {
  std::vector<Command> commands;
};

// The parser of the manifest key "commands".
class CommandsHandler {
 public:
  // At most this many commands may have a shortcut that is not a media key.
  static constexpr int kMaxShortcuts = 4;

  CommandsHandler() = delete;

  // Fills `info` from the extension's "commands" (nothing when the key is
  // absent). False, with `error` set, for a malformed entry or for more
  // than kMaxShortcuts shortcuts, unless the extension holds
  // "commands.accessibility" or is the UI extension.
  static bool Parse(const Extension& extension,
                    CommandsInfo* info,
                    std::string* error);
};

}  // namespace extensions

#endif  // DIDIVE_COMMON_EXTENSIONS_API_COMMANDS_COMMANDS_HANDLER_H_
