#ifndef THIRD_PARTY_LITERT_LM_KESTREL_LINK_STUBS_H_
#define THIRD_PARTY_LITERT_LM_KESTREL_LINK_STUBS_H_

#include "absl/status/status.h"

// The engine library carries the runtime in a text-only build. Each piece
// left out (tool calling, tool declarations and responses, parsing tool
// calls out of answers, one conversation feature, the FastVLM vision
// processor) is replaced by a stub that returns the same Unimplemented
// status; the runtime's callers pass it on as an ordinary error.
namespace litert::lm {

inline constexpr char kKestrelTextOnlyBuildMessage[] =
    "litert_lm feature disabled in Kestrel text-only build";
inline constexpr char kKestrelLinkStubsFile[] = "kestrel_link_stubs";

// Which left-out tool formatting a Gemma-family processor asked for.
enum class GemmaToolFormatSite {
  // FunctionGemma and Gemma4: a message with tool calls, or a tool response
  // that names its tool by neither "name" nor "tool_name".
  kMessageOrToolResponse,
  // FunctionGemma and Gemma4: tool declarations.
  kToolDeclarations,
  // Gemma3: a message with tool calls, or any tool response.
  kGemma3MessageOrToolResponse,
  // Gemma3: tool declarations.
  kGemma3ToolDeclarations,
};

// Conversation creation and cloning with the optional feature flag set.
absl::Status ConversationFeatureStub();
absl::Status GemmaToolFormatStub(GemmaToolFormatSite site);
// Parsing tool calls out of a model's answer.
absl::Status ResponseParseStub();
// Creating the FastVLM data processor.
absl::Status FastVlmProcessorStub();

}  // namespace litert::lm

#endif  // THIRD_PARTY_LITERT_LM_KESTREL_LINK_STUBS_H_
