#include "third_party/litert_lm/kestrel_link_stubs.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "absl/log/log.h"
#include "base/values.h"
#include "gtest/gtest.h"
#include "litert_lm/runtime/conversation.h"

namespace litert::lm {
namespace {

constexpr char kMessage[] =
    "litert_lm feature disabled in Kestrel text-only build";

// Checks code, text and location of a stub status.
void ExpectStub(const absl::Status& status, int line) {
  EXPECT_EQ(status.code(), absl::StatusCode::kUnimplemented);
  EXPECT_EQ(static_cast<int>(status.code()), 12);
  EXPECT_EQ(status.message(), kMessage);
  EXPECT_EQ(std::string(kMessage).size(), 53u);
  ASSERT_TRUE(status.location().has_value());
  EXPECT_EQ(status.location()->file_name, "kestrel_link_stubs");
  EXPECT_EQ(status.location()->line, line);
}

TEST(KestrelLinkStubsTest, EachStubHasItsLine) {
  ExpectStub(ConversationFeatureStub(), 72);
  ExpectStub(GemmaToolFormatStub(GemmaToolFormatSite::kMessageOrToolResponse),
             82);
  ExpectStub(GemmaToolFormatStub(GemmaToolFormatSite::kToolDeclarations), 87);
  ExpectStub(
      GemmaToolFormatStub(GemmaToolFormatSite::kGemma3MessageOrToolResponse),
      93);
  ExpectStub(GemmaToolFormatStub(GemmaToolFormatSite::kGemma3ToolDeclarations),
             98);
  ExpectStub(ResponseParseStub(), 110);
  ExpectStub(FastVlmProcessorStub(), 121);
}

// A non-null engine pointer; conversations only keep it.
LiteRtLmEngine* FakeEngine() {
  static int engine_stand_in = 0;
  return reinterpret_cast<LiteRtLmEngine*>(&engine_stand_in);
}

TEST(KestrelLinkStubsTest, ConversationFeatureFlag) {
  ConversationConfig config;
  config.processor.kind = kLiteRtLmProcessorGemma3;
  auto plain = Conversation::Create(FakeEngine(), config);
  ASSERT_TRUE(plain.ok());
  auto clone = (*plain)->Clone();
  EXPECT_TRUE(clone.ok());

  config.constrained_decoding = true;
  auto flagged = Conversation::Create(FakeEngine(), config);
  ASSERT_FALSE(flagged.ok());
  ExpectStub(flagged.status(), 72);

  // Through the C interface: no conversation.
  LiteRtLmConversationConfig* c_config =
      litert_lm_conversation_config_create(kLiteRtLmProcessorQwen3);
  LiteRtLmConversation* made =
      litert_lm_conversation_create(FakeEngine(), c_config);
  EXPECT_NE(made, nullptr) << "without the flag";
  LiteRtLmConversation* cloned = litert_lm_conversation_clone(made);
  EXPECT_NE(cloned, nullptr);
  litert_lm_conversation_delete(cloned);
  litert_lm_conversation_delete(made);
  litert_lm_conversation_config_set_constrained_decoding(c_config, true);
  EXPECT_EQ(litert_lm_conversation_create(FakeEngine(), c_config), nullptr);
  litert_lm_conversation_config_delete(c_config);
}

std::unique_ptr<ModelDataProcessor> Processor(LiteRtLmProcessorKind kind,
                                              bool pass_tools = false,
                                              bool parse_calls = false) {
  auto made = CreateModelDataProcessor({kind, pass_tools, parse_calls});
  EXPECT_TRUE(made.ok());
  return made.ok() ? std::move(*made) : nullptr;
}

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
    ExpectStub(processor->FormatMessage(Message(true)).status(), 82);

    base::Value::Dict named;
    named.Set("name", "search");
    EXPECT_TRUE(processor->FormatToolResponse(named).ok());
    base::Value::Dict tool_named;
    tool_named.Set("tool_name", "search");
    EXPECT_TRUE(processor->FormatToolResponse(tool_named).ok());
    base::Value::Dict unnamed;
    unnamed.Set("name", 3);
    ExpectStub(processor->FormatToolResponse(unnamed).status(), 82);

    ExpectStub(processor->FormatTools(Tools(2)).status(), 87);
    EXPECT_TRUE(processor->FormatTools(Tools(0)).ok());
    auto not_array = processor->FormatTools(base::Value("tools"));
    EXPECT_EQ(not_array.status().code(), absl::StatusCode::kInvalidArgument);
    EXPECT_EQ(not_array.status().message(), "Tools must be an array.");
    EXPECT_TRUE(Processor(kind, true)->FormatTools(Tools(2)).ok());
  }

  auto gemma3 = Processor(kLiteRtLmProcessorGemma3);
  EXPECT_TRUE(gemma3->FormatMessage(Message(false)).ok());
  ExpectStub(gemma3->FormatMessage(Message(true)).status(), 93);
  base::Value::Dict response;
  response.Set("tool_response", "sunny");
  ExpectStub(gemma3->FormatToolResponse(response).status(), 93);
  ExpectStub(gemma3->FormatToolResponse(base::Value::Dict()).status(), 93);
  ExpectStub(gemma3->FormatTools(Tools(1)).status(), 98);
  EXPECT_TRUE(gemma3->FormatTools(base::Value()).ok());
  EXPECT_TRUE(
      Processor(kLiteRtLmProcessorGemma3, true)->FormatTools(Tools(1)).ok());
}

TEST(KestrelLinkStubsTest, AnswerParsing) {
  for (LiteRtLmProcessorKind kind :
       {kLiteRtLmProcessorFunctionGemma, kLiteRtLmProcessorGemma3,
        kLiteRtLmProcessorGemma4, kLiteRtLmProcessorQwen3}) {
    SCOPED_TRACE(kind);
    ExpectStub(Processor(kind, false, true)->ToMessage("answer").status(), 110);
    auto message = Processor(kind)->ToMessage("answer");
    ASSERT_TRUE(message.ok());
    EXPECT_EQ(*message->FindString("role"), "assistant");
    const base::Value::List* content = message->FindList("content");
    ASSERT_TRUE(content && content->size() == 1);
    EXPECT_EQ(*(*content)[0].GetDict().FindString("type"), "text");
    EXPECT_EQ(*(*content)[0].GetDict().FindString("text"), "answer");
  }
}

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
  absl::RemoveLogSink(&sink);
  ASSERT_FALSE(made.ok());
  ExpectStub(made.status(), 121);
  EXPECT_EQ(sink.messages(),
            std::vector<std::string>{"Creating FastVlmDataProcessor"});

  ConversationConfig config;
  config.processor.kind = kLiteRtLmProcessorFastVlm;
  auto conversation = Conversation::Create(FakeEngine(), config);
  ASSERT_FALSE(conversation.ok());
  ExpectStub(conversation.status(), 121);
}

}  // namespace
}  // namespace litert::lm
