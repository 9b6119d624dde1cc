/*
 * Turns chat messages, tool declarations and tool responses into prompt text for a model family,
 * and wraps a model's answer as an assistant message. CreateModelDataProcessor picks a processor
 * by the kind in the config, and Conversation keeps that processor with a copy of the config and
 * an engine pointer it does not own. The C functions at the end hold a Conversation in an opaque
 * struct and turn a failed status into a log line and a null return. Processors keep nothing but
 * their config, so no formatting call depends on an earlier one.
 */
#include "litert_lm/runtime/conversation.h"

#include <utility>

#include "absl/log/log.h"
#include "base/json/json_writer.h"
#include "third_party/litert_lm/kestrel_link_stubs.h"

namespace litert::lm {
namespace {

// An absent field, a none value and an empty list all mean no calls. A value of another type
// counts as having calls, so a malformed field takes the tool-call path rather than passing as
// plain text.
bool HasToolCalls(const base::Value::Dict& message) {
  const base::Value* calls = message.Find("tool_calls");
  if (!calls || calls->is_none()) {
    return false;
  }
  const base::Value::List* list = calls->GetIfList();
  return !list || !list->empty();
}

// Missing content, or content that is not a string, reads as empty text, so formatting does not
// fail on it.
std::string ContentOf(const base::Value::Dict& message) {
  const std::string* content = message.FindString("content");
  return content ? *content : std::string();
}

std::string RoleOf(const base::Value::Dict& message) {
  const std::string* role = message.FindString("role");
  return role ? *role : std::string("user");
}

std::string ToJson(const base::Value& value) {
  std::string json;
  base::JSONWriter::Write(value, &json);
  return json;
}

// Builds a message whose content is a list with one part of type "text". The innermost value is
// made first because each level is moved into the next.
base::Value::Dict AssistantText(std::string_view answer) {
  base::Value::Dict part;
  part.Set("type", "text");
  part.Set("text", answer);
  base::Value::List content;
  content.Append(std::move(part));
  base::Value::Dict message;
  message.Set("role", "assistant");
  message.Set("content", std::move(content));
  return message;
}

// Plain role-tagged turns, no tools.
class GenericDataProcessor : public ModelDataProcessor {
 public:
  explicit GenericDataProcessor(DataProcessorConfig config) : config_(config) {}

  absl::StatusOr<std::string> FormatMessage(
      const base::Value::Dict& message) const override {
    // The role goes in angle brackets and a line break ends the turn; a message without a role is
    // tagged as user.
    return "<" + RoleOf(message) + ">" + ContentOf(message) + "\n";
  }
  absl::StatusOr<std::string> FormatTools(
      const base::Value& tools) const override {
    // No tools must add nothing to the prompt; without this check the JSON word null would be
    // written.
    if (tools.is_none()) {
      return std::string();
    }
    return ToJson(tools);
  }
  absl::StatusOr<std::string> FormatToolResponse(
      const base::Value::Dict& response) const override {
    // Dict can't be copied implicitly and `response` is const, so the writer gets an explicit
    // clone.
    return ToJson(base::Value(response.Clone()));
  }
  absl::StatusOr<base::Value::Dict> ToMessage(
      std::string_view answer) const override {
    return AssistantText(answer);
  }

 protected:
  const DataProcessorConfig& config() const { return config_; }

 private:
  DataProcessorConfig config_;
};

// Answers with tool calls cannot be parsed in this build.
class ToolParsingDataProcessor : public GenericDataProcessor {
 public:
  using GenericDataProcessor::GenericDataProcessor;

  absl::StatusOr<base::Value::Dict> ToMessage(
      std::string_view answer) const override {
    // With parsing on, the answer is not read and the stub's result is returned. With it off, the
    // whole answer becomes one text part, including whatever tool-call syntax it holds.
    if (config().parse_tool_calls) {
      return ResponseParseStub();
    }
    return AssistantText(answer);
  }
};

// FunctionGemma and Gemma4.
class GemmaToolDataProcessor : public ToolParsingDataProcessor {
 public:
  using ToolParsingDataProcessor::ToolParsingDataProcessor;

  absl::StatusOr<std::string> FormatMessage(
      const base::Value::Dict& message) const override {
    // Checked before any text is built, so a message with both content and calls goes to the stub
    // and its content is not written.
    if (HasToolCalls(message)) {
      return GemmaToolFormatStub(GemmaToolFormatSite::kMessageOrToolResponse);
    }
    return "<start_of_turn>" + RoleOf(message) + "\n" + ContentOf(message) +
           "<end_of_turn>\n";
  }
  absl::StatusOr<std::string> FormatTools(
      const base::Value& tools) const override {
    if (tools.is_none()) {
      return std::string();
    }
    const base::Value::List* list = tools.GetIfList();
    // Tested ahead of pass_tools_through, so pass-through can forward nothing but a list.
    if (!list) {
      return absl::InvalidArgumentError("Tools must be an array.");
    }
    // An empty list acts like no tools, even with pass-through on, so "[]" does not reach the
    // prompt.
    if (list->empty()) {
      return std::string();
    }
    if (config().pass_tools_through) {
      return ToJson(tools);
    }
    return GemmaToolFormatStub(GemmaToolFormatSite::kToolDeclarations);
  }
  absl::StatusOr<std::string> FormatToolResponse(
      const base::Value::Dict& response) const override {
    // "name" wins over "tool_name". With neither there is nothing to put in the opening tag, and
    // the stub decides the result.
    const std::string* name = response.FindString("name");
    if (!name) {
      name = response.FindString("tool_name");
    }
    if (!name) {
      return GemmaToolFormatStub(GemmaToolFormatSite::kMessageOrToolResponse);
    }
    // The body is written as JSON, so a string body keeps its quotes. A missing body leaves
    // nothing between the tags.
    const base::Value* body = response.Find("response");
    return "<tool_response " + *name + ">" +
           (body ? ToJson(*body) : std::string()) + "</tool_response>\n";
  }
};

// Writes plain messages as GemmaToolDataProcessor does, but reports its own stub sites, and sends
// a tool response to the stub whatever fields it has.
class Gemma3DataProcessor : public ToolParsingDataProcessor {
 public:
  using ToolParsingDataProcessor::ToolParsingDataProcessor;

  absl::StatusOr<std::string> FormatMessage(
      const base::Value::Dict& message) const override {
    if (HasToolCalls(message)) {
      return GemmaToolFormatStub(
          GemmaToolFormatSite::kGemma3MessageOrToolResponse);
    }
    return "<start_of_turn>" + RoleOf(message) + "\n" + ContentOf(message) +
           "<end_of_turn>\n";
  }
  absl::StatusOr<std::string> FormatTools(
      const base::Value& tools) const override {
    if (tools.is_none()) {
      return std::string();
    }
    if (config().pass_tools_through) {
      return ToJson(tools);
    }
    return GemmaToolFormatStub(GemmaToolFormatSite::kGemma3ToolDeclarations);
  }
  absl::StatusOr<std::string> FormatToolResponse(
      const base::Value::Dict& response) const override {
    const base::Value* body = response.Find("tool_response");
    if (!body) {
      body = response.Find("response");
    }
    (void)body;
    return GemmaToolFormatStub(
        GemmaToolFormatSite::kGemma3MessageOrToolResponse);
  }
};

}  // namespace

// Qwen3 gets the tool-parsing processor itself and so inherits the generic role-tagged text. The
// switch has no default label: a number outside the enum, which a C caller can pass, drops through
// to the error below.
absl::StatusOr<std::unique_ptr<ModelDataProcessor>> CreateModelDataProcessor(
    const DataProcessorConfig& config) {
  switch (config.kind) {
    case kLiteRtLmProcessorGeneric:
      return std::unique_ptr<ModelDataProcessor>(
          new GenericDataProcessor(config));
    case kLiteRtLmProcessorFunctionGemma:
    case kLiteRtLmProcessorGemma4:
      return std::unique_ptr<ModelDataProcessor>(
          new GemmaToolDataProcessor(config));
    case kLiteRtLmProcessorGemma3:
      return std::unique_ptr<ModelDataProcessor>(
          new Gemma3DataProcessor(config));
    case kLiteRtLmProcessorQwen3:
      return std::unique_ptr<ModelDataProcessor>(
          new ToolParsingDataProcessor(config));
    case kLiteRtLmProcessorFastVlm:
      ABSL_LOG(INFO) << "Creating FastVlmDataProcessor";
      return FastVlmProcessorStub();
  }
  return absl::InvalidArgumentError("Unknown data processor kind.");
}

Conversation::Conversation(LiteRtLmEngine* engine,
                           ConversationConfig config,
                           std::unique_ptr<ModelDataProcessor> processor)
    : engine_(engine), config_(config), processor_(std::move(processor)) {}

// Checks run in order: engine, processor kind, then constrained decoding. A config with both an
// unknown kind and constrained decoding therefore reports the kind. On the later exit the
// processor already made is freed by its unique_ptr.
absl::StatusOr<std::unique_ptr<Conversation>> Conversation::Create(
    LiteRtLmEngine* engine,
    const ConversationConfig& config) {
  if (!engine) {
    return absl::InvalidArgumentError("No engine.");
  }
  absl::StatusOr<std::unique_ptr<ModelDataProcessor>> processor =
      CreateModelDataProcessor(config.processor);
  if (!processor.ok()) {
    return processor.status();
  }
  if (config.constrained_decoding) {
    return ConversationFeatureStub();
  }
  // The constructor is private, so std::make_unique can't reach it.
  return std::unique_ptr<Conversation>(
      new Conversation(engine, config, std::move(*processor)));
}

// Runs Create again, so the clone has its own processor, shares the engine pointer and can fail as
// Create does.
absl::StatusOr<std::unique_ptr<Conversation>> Conversation::Clone() const {
  return Create(engine_, config_);
}

}  // namespace litert::lm

struct LiteRtLmConversationConfig {
  litert::lm::ConversationConfig config;
};

// Owns the conversation but not the engine behind it.
struct LiteRtLmConversation {
  std::unique_ptr<litert::lm::Conversation> conversation;
};

extern "C" {

LiteRtLmConversationConfig* litert_lm_conversation_config_create(
    LiteRtLmProcessorKind kind) {
  auto* config = new LiteRtLmConversationConfig;
  // Just the kind is set; tool pass-through, tool-call parsing and constrained decoding keep their
  // default of false.
  config->config.processor.kind = kind;
  return config;
}

void litert_lm_conversation_config_set_constrained_decoding(
    LiteRtLmConversationConfig* config,
    bool enabled) {
  if (config) {
    config->config.constrained_decoding = enabled;
  }
}

void litert_lm_conversation_config_delete(LiteRtLmConversationConfig* config) {
  delete config;
}

LiteRtLmConversation* litert_lm_conversation_create(
    LiteRtLmEngine* engine,
    const LiteRtLmConversationConfig* config) {
  if (!config) {
    return nullptr;
  }
  // The config is copied into the conversation, so the caller may delete its own afterwards. A
  // null engine is left for Create to report.
  auto created = litert::lm::Conversation::Create(engine, config->config);
  if (!created.ok()) {
    ABSL_LOG(ERROR) << "Failed to create conversation: "
                    << created.status().ToString();
    return nullptr;
  }
  return new LiteRtLmConversation{std::move(*created)};
}

LiteRtLmConversation* litert_lm_conversation_clone(
    const LiteRtLmConversation* conversation) {
  if (!conversation) {
    return nullptr;
  }
  auto cloned = conversation->conversation->Clone();
  if (!cloned.ok()) {
    ABSL_LOG(ERROR) << "Failed to clone conversation: "
                    << cloned.status().ToString();
    return nullptr;
  }
  return new LiteRtLmConversation{std::move(*cloned)};
}

void litert_lm_conversation_delete(LiteRtLmConversation* conversation) {
  delete conversation;
}

}  // extern "C"
