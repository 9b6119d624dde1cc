#ifndef LITERT_LM_RUNTIME_CONVERSATION_H_
#define LITERT_LM_RUNTIME_CONVERSATION_H_

#include <memory>
#include <string>
#include <string_view>

#include "absl/status/status.h"
#include "base/values.h"
#include "litert_lm/c/engine.h"

// The runtime's conversation interface and the model data processors that
// format messages, tools and answers for a model family.
namespace litert::lm {

struct DataProcessorConfig {
  LiteRtLmProcessorKind kind = kLiteRtLmProcessorGeneric;
  // Tool declarations go into the prompt as given.
  bool pass_tools_through = false;
  // Answers are searched for tool calls.
  bool parse_tool_calls = false;
};

class ModelDataProcessor {
 public:
  virtual ~ModelDataProcessor() = default;

  // `message`: {"role": string, "content": string, "tool_calls": list?}.
  virtual absl::StatusOr<std::string> FormatMessage(
      const base::Value::Dict& message) const = 0;
  // `tools`: the tool declarations; none when absent.
  virtual absl::StatusOr<std::string> FormatTools(
      const base::Value& tools) const = 0;
  virtual absl::StatusOr<std::string> FormatToolResponse(
      const base::Value::Dict& response) const = 0;
  // The model's answer as an assistant message.
  virtual absl::StatusOr<base::Value::Dict> ToMessage(
      std::string_view answer) const = 0;
};

absl::StatusOr<std::unique_ptr<ModelDataProcessor>> CreateModelDataProcessor(
    const DataProcessorConfig& config);

struct ConversationConfig {
  DataProcessorConfig processor;
  // The optional conversation feature (constrained decoding).
  bool constrained_decoding = false;
};

class Conversation {
 public:
  static absl::StatusOr<std::unique_ptr<Conversation>> Create(
      LiteRtLmEngine* engine,
      const ConversationConfig& config);

  absl::StatusOr<std::unique_ptr<Conversation>> Clone() const;

  const ModelDataProcessor& processor() const { return *processor_; }
  const ConversationConfig& config() const { return config_; }

 private:
  Conversation(LiteRtLmEngine* engine,
               ConversationConfig config,
               std::unique_ptr<ModelDataProcessor> processor);

  LiteRtLmEngine* engine_;
  ConversationConfig config_;
  std::unique_ptr<ModelDataProcessor> processor_;
};

}  // namespace litert::lm

#endif  // LITERT_LM_RUNTIME_CONVERSATION_H_
