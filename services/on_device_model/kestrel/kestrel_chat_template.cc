/*
 * Turns a list of chat messages into one prompt string by running a model's Jinja template over
 * them. Input is checked for UTF-8 first, then the template is parsed, then rendered with a
 * context built from the messages and flags. The first step that fails ends the call with its
 * error text. A separate helper grows a message vector ahead of appends.
 */
#include "services/on_device_model/kestrel/kestrel_chat_template.h"

#include <optional>
#include <utility>

#include "jinja/template.h"
#include "jinja/unicode.h"

namespace on_device_model::kestrel {

namespace {

constexpr char kTemplateName[] = "chat";

// Leaves `ok` false and `text` empty, so a failed call never carries partial output.
ChatTemplateResult Failure(std::string error) {
  ChatTemplateResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

ChatTemplateResult RenderChatTemplate(const std::string& template_text,
                                      const std::vector<ChatMessage>& messages,
                                      bool add_generation_prompt,
                                      bool enable_thinking) {
  if (!jinja::unicode::IsValidUtf8(template_text))
    return Failure("the chat template is not valid UTF-8");
  jinja::ValueList message_list;
  message_list.reserve(messages.size());
  for (size_t i = 0; i < messages.size(); ++i) {
    const ChatMessage& message = messages[i];
    if (!jinja::unicode::IsValidUtf8(message.role) ||
        !jinja::unicode::IsValidUtf8(message.content)) {
      // The index counts from zero, so a bad second message is reported as "chat message 1".
      return Failure("chat message " + std::to_string(i) +
                     " is not valid UTF-8");
    }
    message_list.push_back(jinja::Value::Dict(
        {{jinja::Value("role"), jinja::Value(message.role)},
         {jinja::Value("content"), jinja::Value(message.content)}}));
  }

  jinja::Options options;
  options.trim_blocks = true;
  options.lstrip_blocks = true;
  jinja::Environment environment(options);
  std::string error;
  if (!environment.AddTemplate(kTemplateName, template_text, &error))
    return Failure(std::move(error));
  const jinja::Template* chat = environment.GetTemplate(kTemplateName);
  if (!chat)
    return Failure("template 'chat' not found");

  // The two token names are defined even though they are empty, so a template that prints them
  // gets nothing instead of an undefined-value error.
  jinja::Value context = jinja::Value::Dict({
      {jinja::Value("messages"), jinja::Value::List(std::move(message_list))},
      {jinja::Value("add_generation_prompt"),
       jinja::Value(add_generation_prompt)},
      {jinja::Value("enable_thinking"), jinja::Value(enable_thinking)},
      {jinja::Value("bos_token"), jinja::Value(std::string())},
      {jinja::Value("eos_token"), jinja::Value(std::string())},
  });
  std::optional<std::string> text = chat->Render(context, &error);
  // The renderer may fail without a message; the fallback keeps `error` from being empty on a
  // failure.
  if (!text)
    return Failure(error.empty() ? "the chat template failed to render"
                                 : std::move(error));
  ChatTemplateResult result;
  result.ok = true;
  result.text = std::move(*text);
  return result;
}

void ReserveChatMessages(std::vector<ChatMessage>* messages, size_t wanted) {
  // A size the vector can never hold would end the process in reserve();
  // appending will then fail or succeed on its own terms.
  if (wanted > messages->max_size())
    return;
  // Only capacity changes here; the messages already held stay, though growth invalidates pointers
  // and iterators into the vector.
  if (messages->capacity() < wanted)
    messages->reserve(wanted);
}

}  // namespace on_device_model::kestrel
