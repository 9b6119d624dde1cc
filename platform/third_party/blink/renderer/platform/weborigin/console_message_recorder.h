#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_WEBORIGIN_CONSOLE_MESSAGE_RECORDER_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_WEBORIGIN_CONSOLE_MESSAGE_RECORDER_H_

#include <string>
#include <utility>
#include <vector>

namespace blink {

enum class ConsoleMessageLevel {
  kVerbose,
  kInfo,
  kWarning,
  kError,
};

struct ConsoleMessage {
  ConsoleMessageLevel level;
  std::string text;
};

// A frame's developer console, as far as the page engine writes to it:
// the messages in their order.
class ConsoleMessageRecorder {
 public:
  void AddConsoleMessage(ConsoleMessageLevel level, std::string text) {
    messages_.push_back({level, std::move(text)});
  }
  const std::vector<ConsoleMessage>& messages() const { return messages_; }

 private:
  std::vector<ConsoleMessage> messages_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_WEBORIGIN_CONSOLE_MESSAGE_RECORDER_H_
