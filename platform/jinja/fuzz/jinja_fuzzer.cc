// Renders any template text with a fixed conversation, as the chat-template
// bridge sets it up, under bounds small enough for a fast fuzzing loop.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/time/time.h"
#include "jinja/template.h"

namespace {

// Templates can read the result as message.role or message['content'], since attribute lookup also
// tries dict keys.
jinja::Value Message(const char* role, const char* content) {
  return jinja::Value::Dict({{jinja::Value("role"), jinja::Value(role)},
                             {jinja::Value("content"), jinja::Value(content)}});
}

jinja::Value Context() {
  // The arguments are a nested dict rather than JSON text, so a template can loop over them or
  // index into them.
  jinja::Value tool_call = jinja::Value::Dict(
      {{jinja::Value("type"), jinja::Value("function")},
       {jinja::Value("function"),
        jinja::Value::Dict({{jinja::Value("name"), jinja::Value("get_weather")},
                            {jinja::Value("arguments"),
                             jinja::Value::Dict({{jinja::Value("city"),
                                                  jinja::Value("Oslo")}})}})}});
  jinja::Value assistant = jinja::Value::Dict(
      {{jinja::Value("role"), jinja::Value("assistant")},
       {jinja::Value("content"), jinja::Value("")},
       {jinja::Value("reasoning_content"), jinja::Value("Look it up.")},
       {jinja::Value("tool_calls"), jinja::Value::List({tool_call})}});
  jinja::Value tools = jinja::Value::List({jinja::Value::Dict(
      {{jinja::Value("type"), jinja::Value("function")},
       {jinja::Value("function"),
        jinja::Value::Dict(
            {{jinja::Value("name"), jinja::Value("get_weather")},
             {jinja::Value("description"), jinja::Value("Weather now")},
             {jinja::Value("parameters"),
              jinja::Value::Dict(
                  {{jinja::Value("type"), jinja::Value("object")}})}})}})});
  // A system turn, a tool call, reasoning text and a tool result are present, so template branches
  // that test for them have something to match. The last entries add an int, a float and None for
  // arithmetic and comparisons.
  return jinja::Value::Dict(
      {{jinja::Value("messages"),
        jinja::Value::List({Message("system", "Be brief."),
                            Message("user", "Weather in Oslo? ǆ ß Σ"),
                            assistant, Message("tool", "{\"temp\": 3}"),
                            Message("assistant", "<think>x</think>\n\n3 C")})},
       {jinja::Value("tools"), tools},
       {jinja::Value("add_generation_prompt"), jinja::Value(true)},
       {jinja::Value("enable_thinking"), jinja::Value(false)},
       {jinja::Value("bos_token"), jinja::Value("")},
       {jinja::Value("eos_token"), jinja::Value("")},
       {jinja::Value("n"), jinja::Value(7)},
       {jinja::Value("f"), jinja::Value(2.5)},
       {jinja::Value("none"), jinja::Value::None()}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first call and kept until the process ends, because rebuilding this fixed value
  // would slow down the runs that follow.
  static const jinja::Value* context = new jinja::Value(Context());
  jinja::Options options;
  options.trim_blocks = true;
  options.lstrip_blocks = true;
  // A fixed clock lets a crashing input replay the same way at a later time.
  options.clock = [] {
    return base::Time::UnixEpoch() + base::Microseconds(1741165629001234);
  };
  options.utc_offset_minutes = 0;
  // 1 << 20 is 1,048,576 bytes. The interpreter applies the same limit to single strings and
  // captured blocks.
  options.limits.max_output_bytes = 1 << 20;
  options.limits.max_work = 2000000;
  options.limits.max_loop_iterations = 100000;
  options.limits.max_range = 10000;
  jinja::Environment environment(options);
  std::string error;
  // The view spans exactly size bytes and needs no terminator; the bytes may include zeros or
  // malformed UTF-8.
  std::string_view source(reinterpret_cast<const char*>(data), size);
  if (!environment.AddTemplate("chat", source, &error))
    return 0;
  // The result is ignored because an error is a normal outcome for arbitrary text.
  environment.GetTemplate("chat")->Render(*context, &error);
  return 0;
}
