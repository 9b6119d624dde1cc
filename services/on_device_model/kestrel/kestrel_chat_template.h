#ifndef SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_CHAT_TEMPLATE_H_
#define SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_CHAT_TEMPLATE_H_

#include <cstddef>
#include <string>
#include <vector>

namespace on_device_model::kestrel {

// One role-tagged message; both strings are UTF-8.
struct ChatMessage {
  std::string role;
  std::string content;
};

// Exactly one text is meaningful: `text` when `ok`, `error` otherwise.
struct ChatTemplateResult {
  bool ok = false;
  std::string text;
  std::string error;
};

// Renders a model's Jinja chat template with `messages`. The context holds,
// in this order, "messages" (maps with "role" and "content"),
// "add_generation_prompt", "enable_thinking", and "bos_token" and
// "eos_token" (both empty). Templates are rendered with trim_blocks and
// lstrip_blocks on, as the common model runtimes render them. Each call
// uses a fresh template environment. A template or message that is not
// valid UTF-8 is a render failure.
ChatTemplateResult RenderChatTemplate(const std::string& template_text,
                                      const std::vector<ChatMessage>& messages,
                                      bool add_generation_prompt,
                                      bool enable_thinking);

// Grows the capacity of `messages` to `wanted` when it is smaller.
void ReserveChatMessages(std::vector<ChatMessage>* messages, size_t wanted);

}  // namespace on_device_model::kestrel

#endif  // SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_CHAT_TEMPLATE_H_
