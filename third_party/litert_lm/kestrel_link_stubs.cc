// Stubs for the runtime pieces that the text-only build leaves out.
//
// The runtime's full build carries tool calling (tool declarations in the
// prompt, tool calls in messages, tool responses and parsing tool calls
// out of the model's answer), one optional conversation feature and the
// FastVLM vision data processor. The engine library uses the runtime only
// for text: it creates engines and sessions, prefills and decodes, and
// never goes through the conversation interface that holds these pieces.
// Leaving them out keeps their dependencies out of the library.
//
// Each stub returns one status: Unimplemented, with the message below and
// the stub's own place in this file as its source location, so a report
// of the error says which left-out piece was asked for. The runtime's own
// callers pass the status on like any other error: a conversation that
// cannot be created, a message that cannot be formatted, a processor that
// is never made. Nothing here stops the process.
//
// The line of each stub is part of the status it returns; callers and
// their tests may rely on it. Keep the layout of this file when editing:
//   conversation feature            line 72
//   Gemma tool formatting           lines 82, 87, 93 and 98
//   answer parsing                  line 110
//   FastVLM processor               line 121

#include "third_party/litert_lm/kestrel_link_stubs.h"

namespace litert::lm {
namespace {

absl::Status TextOnlyBuildStatus(int line) {
  return absl::Status(absl::StatusCode::kUnimplemented,
                      kKestrelTextOnlyBuildMessage,
                      absl::SourceLocation{kKestrelLinkStubsFile, line});
}

}  // namespace

// Where the runtime reaches each stub:
//
// Conversations. The runtime builds a conversation's model data processor
// first and then tests the conversation's optional feature flag, on
// creation and again on cloning. With the flag set the conversation is not
// made and the caller gets this file's first status; without it creation
// and cloning go on as usual.
//
// Tool formatting. The FunctionGemma and Gemma4 processors call in when a
// message carries tool calls, when a tool response names its tool by
// neither a string "name" nor a string "tool_name", and when tools are
// given as a non-empty array that the processor does not pass through
// unchanged (a value that is not an array still gets the runtime's own
// "Tools must be an array."). The Gemma3 processor calls in for a message
// with tool calls, for every tool response (after reading its
// "tool_response" or "response" member) and for tool declarations that it
// does not pass through.
//
// Answers. The FunctionGemma, Gemma3, Gemma4 and Qwen3 processors call in
// when they are configured to parse tool calls out of the model's answer;
// otherwise the answer becomes an assistant message with one text part.
//
// Vision. The model data processor factory calls in for the FastVLM kind,
// after logging "Creating FastVlmDataProcessor", so that kind never yields
// a processor.
//
// Every status carries the code Unimplemented (12), the message
// "litert_lm feature disabled in Kestrel text-only build" and the
// location kestrel_link_stubs with the line of the return statement that
// made it. The runtime keeps the status as it is, so the error that its
// public call reports is this one, with its code, message and location
// unchanged.

absl::Status ConversationFeatureStub() {
  return TextOnlyBuildStatus(__LINE__);
}

// Tool formatting of the Gemma-family processors.
absl::Status GemmaToolFormatStub(GemmaToolFormatSite site) {
  // FunctionGemma and Gemma4: a message that carries tool calls, or a tool
  // response that names its tool by neither a string "name" nor a string
  // "tool_name". Both go through the processors' shared tool-response
  // helper.
  if (site == GemmaToolFormatSite::kMessageOrToolResponse) {
    return TextOnlyBuildStatus(__LINE__);
  }
  // FunctionGemma and Gemma4: tool declarations given as a non-empty array
  // that the processor does not pass through unchanged.
  if (site == GemmaToolFormatSite::kToolDeclarations) {
    return TextOnlyBuildStatus(__LINE__);
  }
  // Gemma3: a message that carries tool calls, or any tool response (after
  // the processor has read its "tool_response" or "response" member, when
  // it has one).
  if (site == GemmaToolFormatSite::kGemma3MessageOrToolResponse) {
    return TextOnlyBuildStatus(__LINE__);
  }
  // Gemma3: tool declarations that the processor does not pass through
  // unchanged (GemmaToolFormatSite::kGemma3ToolDeclarations), whatever
  // shape they have.
  return TextOnlyBuildStatus(__LINE__);
}

// Turning a model's answer into an assistant message, for the processors
// that are configured to parse tool calls out of answers (FunctionGemma,
// Gemma3, Gemma4 and Qwen3). The text-only build cannot find tool calls,
// and an answer that silently lost them would be worse than an error, so
// the caller gets this status instead of a message.
//
// Processors that are not configured to parse tool calls never call in;
// their answers become messages with role "assistant".
absl::Status ResponseParseStub() {
  return TextOnlyBuildStatus(__LINE__);
}

// The FastVLM vision data processor. The model data processor factory
// calls in after its log line "Creating FastVlmDataProcessor"; the
// factory's caller gets this status and no processor. The other processor
// kinds are made as usual.
//
// The text-only build carries no vision encoder for this processor, and
// none of the engine's callers asks for one.
absl::Status FastVlmProcessorStub() {
  return TextOnlyBuildStatus(__LINE__);
}

}  // namespace litert::lm
