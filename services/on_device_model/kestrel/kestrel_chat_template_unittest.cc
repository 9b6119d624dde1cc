/*
 * Renders small templates through RenderChatTemplate and compares the exact text or part of the
 * error, then checks the capacity helper. One ChatML template serves the conversation tests, while
 * short inline templates probe single context values and failures. Each call gets all its input as
 * arguments, so the tests depend on no earlier call.
 */
#include "services/on_device_model/kestrel/kestrel_chat_template.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace on_device_model::kestrel {
namespace {

// The minus signs strip the line breaks and indentation around the tags, so the output comes from
// the quoted strings alone. The doubled backslash leaves \n for Jinja to turn into a line break.
// The thinking block sits inside the generation-prompt block, so it needs `add_generation_prompt`
// true and `enable_thinking` false.
constexpr char kChatMl[] =
    "{%- for message in messages %}\n"
    "    {{- '<|im_start|>' + message['role'] + '\\n' + message['content'] + "
    "'<|im_end|>\\n' }}\n"
    "{%- endfor %}\n"
    "{%- if add_generation_prompt %}\n"
    "    {{- '<|im_start|>assistant\\n' }}\n"
    "    {%- if enable_thinking is defined and enable_thinking is false %}\n"
    "        {{- '<think>\\n\\n</think>\\n\\n' }}\n"
    "    {%- endif %}\n"
    "{%- endif %}\n";

std::vector<ChatMessage> Conversation() {
  return {{"system", "Be brief."},
          {"user", "Hi"},
          {"assistant", "Hello!"},
          {"user", "Bye"}};
}

// With thinking on, the output must stop right after the assistant header, where the model's
// answer would begin.
TEST(KestrelChatTemplateTest, RendersAConversation) {
  ChatTemplateResult result =
      RenderChatTemplate(kChatMl, Conversation(), true, true);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.error.empty());
  EXPECT_EQ(
      "<|im_start|>system\nBe brief.<|im_end|>\n"
      "<|im_start|>user\nHi<|im_end|>\n"
      "<|im_start|>assistant\nHello!<|im_end|>\n"
      "<|im_start|>user\nBye<|im_end|>\n"
      "<|im_start|>assistant\n",
      result.text);
}

TEST(KestrelChatTemplateTest, ContextFlagsReachTheTemplate) {
  // With thinking off, the template closes an empty reasoning block.
  ChatTemplateResult no_think =
      RenderChatTemplate(kChatMl, {{"user", "Hi /no_think"}}, true, false);
  ASSERT_TRUE(no_think.ok) << no_think.error;
  EXPECT_EQ(
      "<|im_start|>user\nHi /no_think<|im_end|>\n"
      "<|im_start|>assistant\n<think>\n\n</think>\n\n",
      no_think.text);

  // Without a generation prompt the text ends with the last message, and no assistant header is
  // opened.
  ChatTemplateResult no_prompt =
      RenderChatTemplate(kChatMl, {{"user", "Hi"}}, false, true);
  ASSERT_TRUE(no_prompt.ok);
  EXPECT_EQ("<|im_start|>user\nHi<|im_end|>\n", no_prompt.text);

  // Prints the values directly: booleans appear in Jinja's capitalised form, and `bos_token`
  // counts as defined although it prints as nothing.
  ChatTemplateResult flags = RenderChatTemplate(
      "{{ add_generation_prompt }}/{{ enable_thinking }}/"
      "[{{ bos_token }}][{{ eos_token }}]/{{ bos_token is defined }}",
      {}, true, false);
  ASSERT_TRUE(flags.ok);
  EXPECT_EQ("True/False/[][]/True", flags.text);
}

TEST(KestrelChatTemplateTest, MessagesAreMapsOfRoleAndContent) {
  ChatTemplateResult result = RenderChatTemplate(
      "{{ messages|tojson }}|{{ messages|length }}",
      {{"user", "a \"quoted\" é"}, {"assistant", ""}}, true, true);
  ASSERT_TRUE(result.ok) << result.error;
  // Pins the key order, role before content, and shows that quotes are escaped, that é stays as it
  // is and that an empty content keeps its key.
  EXPECT_EQ(
      "[{\"role\": \"user\", \"content\": \"a \\\"quoted\\\" é\"}, "
      "{\"role\": \"assistant\", \"content\": \"\"}]|2",
      result.text);

  // With no messages the loop body never runs, giving "[]", and the list itself prints as "[]";
  // `messages` is still defined.
  ChatTemplateResult empty = RenderChatTemplate(
      "[{% for m in messages %}x{% endfor %}]{{ messages }}", {}, true, true);
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ("[][]", empty.text);
}

// Each row must fail with empty text and a recognisable error. The conversation row raises because
// its first role is "system". The UTF-8 rows use a byte that never occurs in UTF-8, a two-byte
// sequence cut short, and an encoded surrogate.
TEST(KestrelChatTemplateTest, FailuresCarryAnErrorText) {
  struct Case {
    const char* name;
    std::string template_text;
    std::vector<ChatMessage> messages;
    // Matched as a substring, so the rest of the message may change without breaking the test.
    const char* error_part;
  } cases[] = {
      {"syntax error", "{% if messages %}unclosed", {}, "syntax error"},
      {"unknown tag", "{% frobnicate %}", {}, "unknown tag"},
      {"strict use of undefined", "{{ nothing.here }}", {}, "is undefined"},
      {"template raises",
       "{% if messages[0].role != 'user' %}"
       "{{ raise_exception('Conversation must start with a user turn') }}"
       "{% endif %}",
       Conversation(), "Conversation must start with a user turn"},
      {"include", "{% include 'other' %}", {}, "not available"},
      {"template not UTF-8", "bad \xff byte", {}, "chat template is not valid"},
      {"role not UTF-8",
       "{{ messages }}",
       {{"us\xc3", "x"}},
       "chat message 0 is not valid UTF-8"},
      {"content not UTF-8",
       "{{ messages }}",
       {{"user", "ok"}, {"user", "\xed\xa0\x80"}},
       "chat message 1 is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatTemplateResult result =
        RenderChatTemplate(c.template_text, c.messages, true, true);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.text.empty());
    EXPECT_NE(std::string::npos, result.error.find(c.error_part))
        << result.error;
  }
}

TEST(KestrelChatTemplateTest, EachCallStandsAlone) {
  // A template that defines things leaves nothing behind for the next call.
  ChatTemplateResult first = RenderChatTemplate(
      "{% set ns = namespace(n=1) %}{% macro m() %}M{% endmacro %}{{ m() }}",
      {}, true, true);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ("M", first.text);
  // Both names were defined by the first template; finding either here would mean that state had
  // passed between environments.
  ChatTemplateResult second = RenderChatTemplate(
      "{{ ns is defined }}{{ m is defined }}", {}, true, true);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ("FalseFalse", second.text);
  // An empty rendering is a success with empty text.
  ChatTemplateResult empty =
      RenderChatTemplate("{# nothing #}", {}, true, true);
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.text.empty());
}

TEST(KestrelChatTemplateTest, ReserveChatMessages) {
  std::vector<ChatMessage> messages;
  ReserveChatMessages(&messages, 10);
  EXPECT_GE(messages.capacity(), 10u);
  messages.push_back({"user", "x"});
  // The actual capacity is recorded because a vector may reserve more than was asked for.
  const size_t capacity = messages.capacity();
  ReserveChatMessages(&messages, 2);
  EXPECT_EQ(capacity, messages.capacity());
  EXPECT_EQ(1u, messages.size());
  // A size no vector can hold changes nothing instead of ending the process.
  ReserveChatMessages(&messages, static_cast<size_t>(-1));
  EXPECT_EQ(capacity, messages.capacity());
}

}  // namespace
}  // namespace on_device_model::kestrel
