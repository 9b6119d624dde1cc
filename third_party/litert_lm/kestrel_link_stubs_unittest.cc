/*
 * Checks that each stub returns the agreed status, first by calling the stubs directly and then
 * through the runtime's conversations and processors. The expected line numbers are not written
 * down here: Lines() reads the stubs' source once, finds the return statements and keeps their
 * positions for the tests. ExpectStub then compares a status with the code, message, location name
 * and line. The source must therefore be readable at run time and be the same text that was
 * compiled.
 */
#include "third_party/litert_lm/kestrel_link_stubs.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "absl/log/log.h"
#include "base/values.h"
#include "gtest/gtest.h"
#include "litert_lm/runtime/conversation.h"

namespace litert::lm {
namespace {

// Written out instead of using kKestrelTextOnlyBuildMessage, so a change to that constant makes
// ExpectStub fail.
constexpr char kMessage[] =
    "litert_lm feature disabled in Kestrel text-only build";

// The lines of the stubs' return statements, read from their source:
// each stub reports the line of the statement that made its status.
struct StubLines {
  // In these fields 0 means that the line was not found. Real lines start at 1, and ExpectStub
  // refuses 0.
  int conversation_feature = 0;
  int gemma_message_or_tool_response = 0;
  int gemma_tool_declarations = 0;
  int gemma3_message_or_tool_response = 0;
  int gemma3_tool_declarations = 0;
  int response_parse = 0;
  int fast_vlm = 0;
};

// Returns the source without line endings, so that index i holds line i + 1. A file that cannot be
// opened gives an empty list, which leaves the fields of StubLines at 0.
std::vector<std::string> ReadStubsSource() {
  std::string path = KESTREL_LINK_STUBS_SOURCE;
#if defined(_WIN32)
  if (!path.empty() && path[0] == '/') {
    // A build-tree path seen from Wine.
    path = "Z:" + path;
  }
#endif
  // Binary mode keeps a carriage return on every platform, so the loop below can strip it the same
  // way everywhere.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // A leftover carriage return would make the closing line differ from "}", and ReturnLines
    // would run on into the next function.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

bool Contains(const std::string& line, std::string_view text) {
  return line.find(text) != std::string::npos;
}

// The 1-based lines of the return statements in the definition of
// `function`, which runs from its signature to the first closing brace at
// the start of a line.
std::vector<int> ReturnLines(const std::vector<std::string>& source,
                             std::string_view function) {
  // The match needs the signature at the start of a line and the opening brace on that same line.
  // A stub whose signature is wrapped over two lines would not be found.
  const std::string signature = "absl::Status " + std::string(function) + "(";
  std::vector<int> found;
  size_t i = 0;
  while (i < source.size() &&
         !(source[i].rfind(signature, 0) == 0 && Contains(source[i], "{"))) {
    ++i;
  }
  // Closing braces of inner blocks are indented, so they do not equal "}" and the scan goes on to
  // the end of the function. If the signature was not found, i is already at the end and the
  // result is empty.
  for (; i < source.size() && source[i] != "}"; ++i) {
    // This is a plain text match: a comment in the body that holds this word and a space counts
    // too, and would upset the counts that Lines() checks.
    if (Contains(source[i], "return ")) {
      // The index is 0-based and __LINE__ is 1-based, hence the added 1.
      found.push_back(static_cast<int>(i + 1));
    }
  }
  return found;
}

// In GemmaToolFormatStub, the return behind the test for `site`; the last
// return for the site that no test names.
int GemmaSiteLine(const std::vector<std::string>& source,
                  const std::vector<int>& returns,
                  std::string_view site) {
  // Callers pass the name with its closing parenthesis, so a longer name that merely starts the
  // same does not match.
  const std::string test = "site == GemmaToolFormatSite::" + std::string(site);
  for (int line : returns) {
    if (line >= 2 && Contains(source[static_cast<size_t>(line - 2)], test)) {
      return line;
    }
  }
  // A site whose test was renamed ends here too. It then shares its line with
  // kGemma3ToolDeclarations, and the check for distinct lines in EachStubHasItsLine fails.
  return returns.empty() ? 0 : returns.back();
}

const StubLines& Lines() {
  // The lambda runs on the first call only, so the file is read once. The object is never deleted,
  // so the returned reference stays valid until the process ends.
  static const StubLines* lines = [] {
    const std::vector<std::string> source = ReadStubsSource();
    // Accepts a function only with exactly one return; with none or several it is unclear which
    // line to expect, so the result is 0.
    auto only = [&](std::string_view function) {
      std::vector<int> returns = ReturnLines(source, function);
      return returns.size() == 1 ? returns[0] : 0;
    };
    auto* made = new StubLines;
    made->conversation_feature = only("ConversationFeatureStub");
    const std::vector<int> gemma = ReturnLines(source, "GemmaToolFormatStub");
    // With any other count the returns cannot be matched to the four sites, so the fields keep
    // their 0.
    if (gemma.size() == 4) {
      made->gemma_message_or_tool_response =
          GemmaSiteLine(source, gemma, "kMessageOrToolResponse)");
      made->gemma_tool_declarations =
          GemmaSiteLine(source, gemma, "kToolDeclarations)");
      made->gemma3_message_or_tool_response =
          GemmaSiteLine(source, gemma, "kGemma3MessageOrToolResponse)");
      made->gemma3_tool_declarations =
          GemmaSiteLine(source, gemma, "kGemma3ToolDeclarations)");
    }
    made->response_parse = only("ResponseParseStub");
    made->fast_vlm = only("FastVlmProcessorStub");
    return made;
  }();
  return *lines;
}

// Checks code, text and location of a stub status.
void ExpectStub(const absl::Status& status, int line) {
  // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
  ASSERT_GT(line, 0) << "no such return statement in the stubs' source";
  EXPECT_EQ(status.code(), absl::StatusCode::kUnimplemented);
  // Pins the number as well as the name, since the number is what a caller sees once the code is
  // turned into an integer.
  EXPECT_EQ(static_cast<int>(status.code()), 12);
  EXPECT_EQ(status.message(), kMessage);
  EXPECT_EQ(std::string(kMessage).size(), 53u);
  // The location is optional, so it must be present before the next two checks dereference it.
  ASSERT_TRUE(status.location().has_value());
  EXPECT_EQ(status.location()->file_name, "kestrel_link_stubs");
  EXPECT_EQ(status.location()->line, line);
}

TEST(KestrelLinkStubsTest, EachStubHasItsLine) {
  // Every line distinct: each return statement is its own.
  const StubLines& lines = Lines();
  std::vector<int> all = {lines.conversation_feature,
                          lines.gemma_message_or_tool_response,
                          lines.gemma_tool_declarations,
                          lines.gemma3_message_or_tool_response,
                          lines.gemma3_tool_declarations,
                          lines.response_parse,
                          lines.fast_vlm};
  std::sort(all.begin(), all.end());
  // After sorting, equal lines are neighbours, so finding no equal pair means that the lines are
  // distinct. Two lines that were not found, both 0, fail here as well.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());

  ExpectStub(ConversationFeatureStub(), lines.conversation_feature);
  ExpectStub(GemmaToolFormatStub(GemmaToolFormatSite::kMessageOrToolResponse),
             lines.gemma_message_or_tool_response);
  ExpectStub(GemmaToolFormatStub(GemmaToolFormatSite::kToolDeclarations),
             lines.gemma_tool_declarations);
  ExpectStub(
      GemmaToolFormatStub(GemmaToolFormatSite::kGemma3MessageOrToolResponse),
      lines.gemma3_message_or_tool_response);
  ExpectStub(GemmaToolFormatStub(GemmaToolFormatSite::kGemma3ToolDeclarations),
             lines.gemma3_tool_declarations);
  ExpectStub(ResponseParseStub(), lines.response_parse);
  ExpectStub(FastVlmProcessorStub(), lines.fast_vlm);
}

// A non-null engine pointer; conversations only keep it.
LiteRtLmEngine* FakeEngine() {
  static int engine_stand_in = 0;
  // The address belongs to an int, not to an engine, so it may be stored and compared with null
  // but must not be dereferenced.
  return reinterpret_cast<LiteRtLmEngine*>(&engine_stand_in);
}

TEST(KestrelLinkStubsTest, ConversationFeatureFlag) {
  // The flag starts out off. Creation and cloning must work with it off before the same config,
  // changed only in that flag, is expected to fail.
  ConversationConfig config;
  config.processor.kind = kLiteRtLmProcessorGemma3;
  auto plain = Conversation::Create(FakeEngine(), config);
  ASSERT_TRUE(plain.ok());
  auto clone = (*plain)->Clone();
  EXPECT_TRUE(clone.ok());

  config.constrained_decoding = true;
  auto flagged = Conversation::Create(FakeEngine(), config);
  ASSERT_FALSE(flagged.ok());
  ExpectStub(flagged.status(), Lines().conversation_feature);

  // Through the C interface: no conversation.
  LiteRtLmConversationConfig* c_config =
      litert_lm_conversation_config_create(kLiteRtLmProcessorQwen3);
  // The C interface returns a bare pointer, so a failure shows as null and the status cannot be
  // checked here.
  LiteRtLmConversation* made =
      litert_lm_conversation_create(FakeEngine(), c_config);
  EXPECT_NE(made, nullptr) << "without the flag";
  LiteRtLmConversation* cloned = litert_lm_conversation_clone(made);
  EXPECT_NE(cloned, nullptr);
  // The clone is an object of its own, so both need a delete. The config is used for one more
  // creation and is deleted last.
  litert_lm_conversation_delete(cloned);
  litert_lm_conversation_delete(made);
  litert_lm_conversation_config_set_constrained_decoding(c_config, true);
  EXPECT_EQ(litert_lm_conversation_create(FakeEngine(), c_config), nullptr);
  litert_lm_conversation_config_delete(c_config);
}

// With both flags off, tool declarations go to the formatting code and answers become plain
// messages. A failed creation is recorded as a test failure and gives null.
std::unique_ptr<ModelDataProcessor> Processor(LiteRtLmProcessorKind kind,
                                              bool pass_tools = false,
                                              bool parse_calls = false) {
  auto made = CreateModelDataProcessor({kind, pass_tools, parse_calls});
  EXPECT_TRUE(made.ok());
  return made.ok() ? std::move(*made) : nullptr;
}

// The single call is a bare string, which is enough: the processors reach the stub because the
// message carries tool calls, whatever those hold.
base::Value::Dict Message(bool with_tool_calls) {
  base::Value::Dict message;
  message.Set("role", "user");
  message.Set("content", "hi");
  if (with_tool_calls) {
    base::Value::List calls;
    calls.Append("call");
    message.Set("tool_calls", std::move(calls));
  }
  return message;
}

// A count of 0 gives an empty array, which FunctionGemma and Gemma4 accept without reaching the
// stub.
base::Value Tools(size_t count) {
  base::Value::List tools;
  for (size_t i = 0; i < count; ++i) {
    tools.Append("tool");
  }
  return base::Value(std::move(tools));
}

TEST(KestrelLinkStubsTest, GemmaToolFormatting) {
  for (LiteRtLmProcessorKind kind :
       {kLiteRtLmProcessorFunctionGemma, kLiteRtLmProcessorGemma4}) {
    SCOPED_TRACE(kind);
    auto processor = Processor(kind);
    EXPECT_TRUE(processor->FormatMessage(Message(false)).ok());
    ExpectStub(processor->FormatMessage(Message(true)).status(),
               Lines().gemma_message_or_tool_response);

    base::Value::Dict named;
    named.Set("name", "search");
    EXPECT_TRUE(processor->FormatToolResponse(named).ok());
    base::Value::Dict tool_named;
    tool_named.Set("tool_name", "search");
    EXPECT_TRUE(processor->FormatToolResponse(tool_named).ok());
    base::Value::Dict unnamed;
    // The member exists but holds a number, so the response counts as unnamed.
    unnamed.Set("name", 3);
    ExpectStub(processor->FormatToolResponse(unnamed).status(),
               Lines().gemma_message_or_tool_response);

    ExpectStub(processor->FormatTools(Tools(2)).status(),
               Lines().gemma_tool_declarations);
    EXPECT_TRUE(processor->FormatTools(Tools(0)).ok());
    // A string is refused with the runtime's own error, which shows that the array check comes
    // before the stub.
    auto not_array = processor->FormatTools(base::Value("tools"));
    EXPECT_EQ(not_array.status().code(), absl::StatusCode::kInvalidArgument);
    EXPECT_EQ(not_array.status().message(), "Tools must be an array.");
    // With pass_tools set, the same two tools that met the stub above go through.
    EXPECT_TRUE(Processor(kind, true)->FormatTools(Tools(2)).ok());
  }

  auto gemma3 = Processor(kLiteRtLmProcessorGemma3);
  EXPECT_TRUE(gemma3->FormatMessage(Message(false)).ok());
  ExpectStub(gemma3->FormatMessage(Message(true)).status(),
             Lines().gemma3_message_or_tool_response);
  base::Value::Dict response;
  response.Set("tool_response", "sunny");
  ExpectStub(gemma3->FormatToolResponse(response).status(),
             Lines().gemma3_message_or_tool_response);
  // Gemma3 meets the stub even for an empty response, unlike the kinds above, where a string name
  // avoids it.
  ExpectStub(gemma3->FormatToolResponse(base::Value::Dict()).status(),
             Lines().gemma3_message_or_tool_response);
  ExpectStub(gemma3->FormatTools(Tools(1)).status(),
             Lines().gemma3_tool_declarations);
  // An empty value means that no tools were given, so there is nothing to format and no error.
  EXPECT_TRUE(gemma3->FormatTools(base::Value()).ok());
  EXPECT_TRUE(
      Processor(kLiteRtLmProcessorGemma3, true)->FormatTools(Tools(1)).ok());
}

TEST(KestrelLinkStubsTest, AnswerParsing) {
  for (LiteRtLmProcessorKind kind :
       {kLiteRtLmProcessorFunctionGemma, kLiteRtLmProcessorGemma3,
        kLiteRtLmProcessorGemma4, kLiteRtLmProcessorQwen3}) {
    SCOPED_TRACE(kind);
    // The text holds no tool call at all: the parse_calls setting alone leads to the stub, not the
    // answer's content.
    ExpectStub(Processor(kind, false, true)->ToMessage("answer").status(),
               Lines().response_parse);
    auto message = Processor(kind)->ToMessage("answer");
    ASSERT_TRUE(message.ok());
    EXPECT_EQ(*message->FindString("role"), "assistant");
    const base::Value::List* content = message->FindList("content");
    // Guards the two lines below, which read element 0.
    ASSERT_TRUE(content && content->size() == 1);
    EXPECT_EQ(*(*content)[0].GetDict().FindString("type"), "text");
    EXPECT_EQ(*(*content)[0].GetDict().FindString("text"), "answer");
  }
}

// Collects log messages for a test. The lock lets Send run on whichever thread logs, and
// messages() returns a copy, so the caller can read it without the lock.
class RecordingSink : public absl::LogSink {
 public:
  void Send(absl::LogSeverity, const std::string& message) override {
    std::lock_guard<std::mutex> hold(lock_);
    messages_.push_back(message);
  }
  std::vector<std::string> messages() {
    std::lock_guard<std::mutex> hold(lock_);
    return messages_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> messages_;
};

TEST(KestrelLinkStubsTest, FastVlmNeverYieldsAProcessor) {
  RecordingSink sink;
  absl::AddLogSink(&sink);
  auto made = CreateModelDataProcessor({kLiteRtLmProcessorFastVlm});
  // The sink lives on this test's stack, so it is removed before the ASSERT below, which can leave
  // the test early.
  absl::RemoveLogSink(&sink);
  ASSERT_FALSE(made.ok());
  ExpectStub(made.status(), Lines().fast_vlm);
  // Comparing the whole list also shows that nothing else was logged during the call.
  EXPECT_EQ(sink.messages(),
            std::vector<std::string>{"Creating FastVlmDataProcessor"});

  ConversationConfig config;
  config.processor.kind = kLiteRtLmProcessorFastVlm;
  // The flag is off here, so the error comes from making the processor, and Create must hand on
  // that status with its line unchanged.
  auto conversation = Conversation::Create(FakeEngine(), config);
  ASSERT_FALSE(conversation.ok());
  ExpectStub(conversation.status(), Lines().fast_vlm);
}

}  // namespace
}  // namespace litert::lm
