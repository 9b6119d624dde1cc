// Cost of streaming decode per chunk and of rendering a chat template.
//
//   kestrel_on_device_model_benchmarks --benchmark_counters_tabular=true

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "services/on_device_model/kestrel/kestrel_chat_template.h"
#include "services/on_device_model/kestrel/kestrel_litert_output_decoding.h"

namespace on_device_model::kestrel {
namespace {

// Roughly one token: a word piece with its leading space in the byte-level
// alphabet ("Ġ" is a space).
std::vector<std::string> TokenChunks(size_t characters, bool open_reasoning) {
  // Each piece splits its string literal after a hex escape, because a hex escape takes in as many
  // hex digits as follow: "\xA0answ" would read the "a" as part of the escape. The seven pieces
  // hold 5, 6, 2, 4, 2, 1 and 7 bytes, 27 in all.
  static const char* const kPieces[] = {
      "\xC4\xA0"
      "the",
      "\xC4\xA0"
      "answ",
      "er",
      "\xC4\xA0"
      "is",
      "\xC4\x8A",
      ",",
      "\xC4\xA0\xC3\xA9"
      "t"
      "\xC3\xA9"};
  std::vector<std::string> chunks;
  // Counts bytes, not characters, and leaves the opening tag out, so both reasoning settings
  // stream the same answer text.
  size_t total = 0;
  if (open_reasoning) {
    // The whole answer stays inside a reasoning block that never closes.
    chunks.push_back("<think>");
  }
  // Stops at the first piece that reaches the target, so a total may run over by at most 6 bytes.
  // For 8192, 303 full rounds give 8181 bytes and two more pieces add 5 and 6, which lands on 8192
  // exactly with 2123 pieces.
  for (size_t i = 0; total < characters; ++i) {
    chunks.push_back(kPieces[i % std::size(kPieces)]);
    total += chunks.back().size();
  }
  return chunks;
}

// The loop behind both streaming benchmarks, which differ only in whether a StreamDecodeState is
// passed. range(0) is the answer's size in bytes and range(1) whether it opens a reasoning block.
void RunStream(benchmark::State& state, bool with_state) {
  const size_t characters = static_cast<size_t>(state.range(0));
  const bool open_reasoning = state.range(1) != 0;
  // Built before the timed loop, so the cost of making the pieces is not measured.
  const std::vector<std::string> chunks =
      TokenChunks(characters, open_reasoning);
  for (auto _ : state) {
    // The text, the emitted offset and the decode state start afresh in each iteration. They
    // describe one stream together, so carrying one of them over would pair it with text it does
    // not belong to.
    std::string raw;
    size_t emitted = 0;
    StreamDecodeState decode;
    size_t sent = 0;
    for (const std::string& chunk : chunks) {
      // The decoder is handed all the text so far, not just the new chunk. Appending to the string
      // is timed as well, equally in both variants.
      raw += chunk;
      sent += StreamVisibleDelta(raw, &emitted, false,
                                 with_state ? &decode : nullptr)
                  .size();
    }
    // One more call after the last chunk, with the flag now true and no new text, ends the stream.
    sent +=
        StreamVisibleDelta(raw, &emitted, true, with_state ? &decode : nullptr)
            .size();
    // Uses the summed sizes, so the compiler cannot drop the decoding as dead work.
    benchmark::DoNotOptimize(sent);
  }
  // Includes the opening "<think>" chunk when there is one, so 8192 bytes give 2123 or 2124. The
  // counter after it multiplies the chunks by the iterations, divides by the elapsed time and
  // inverts that: 2000 chunks in 2 ms per iteration show as 1 microsecond.
  state.counters["chunks"] = static_cast<double>(chunks.size());
  // Seconds per chunk, shown as time per chunk.
  state.counters["per_chunk"] =
      benchmark::Counter(static_cast<double>(chunks.size()),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

// Each chunk decoded against the whole text, as the function alone does.
void BM_StreamVisibleDeltaWholeText(benchmark::State& state) {
  RunStream(state, false);
}

// Each chunk decoded against its own tail, as OnStreamChunk does with the
// state it keeps in the StreamContext.
void BM_StreamVisibleDeltaIncremental(benchmark::State& state) {
  RunStream(state, true);
}

// Four runs, each size with the reasoning block closed off and open; the names follow the order of
// range(0) and range(1). Comparing per_chunk at 8 KB and 32 KB shows whether a chunk's cost grows
// with the text before it.
BENCHMARK(BM_StreamVisibleDeltaWholeText)
    ->ArgsProduct({{8 * 1024, 32 * 1024}, {0, 1}})
    ->ArgNames({"chars", "open_think"});
// Must keep the same arguments as the whole-text benchmark, or their rows cannot be compared.
BENCHMARK(BM_StreamVisibleDeltaIncremental)
    ->ArgsProduct({{8 * 1024, 32 * 1024}, {0, 1}})
    ->ArgNames({"chars", "open_think"});

// A chat template of about 4 KB in the usual styles: system handling, a
// search for the last user turn, reasoning stripping, macros and filters.
const char kTemplate[] = R"JINJA(
{#- Chat template used to measure rendering. -#}
{%- macro render_content(content) -%}
    {%- if content is string -%}
        {{- content | trim -}}
    {%- else -%}
        {{- content | tojson -}}
    {%- endif -%}
{%- endmacro -%}
{%- macro header(role) -%}
    {{- '<|start|>' ~ ({'assistant': 'model', 'system': 'system'}.get(role, role)) ~ '\n' -}}
{%- endmacro -%}
{{- bos_token -}}
{%- if messages and messages[0]['role'] == 'system' -%}
    {%- set system_message = messages[0]['content'] | trim -%}
    {%- set loop_messages = messages[1:] -%}
{%- else -%}
    {%- set system_message = 'You are a helpful assistant running on this device.' -%}
    {%- set loop_messages = messages -%}
{%- endif -%}
{%- set ns = namespace(last_user=-1, users=0, assistants=0, previous=none, alternating=true) -%}
{%- for message in loop_messages -%}
    {%- if message.role == 'user' -%}
        {%- set ns.last_user = loop.index0 -%}
        {%- set ns.users = ns.users + 1 -%}
    {%- elif message.role == 'assistant' -%}
        {%- set ns.assistants = ns.assistants + 1 -%}
    {%- endif -%}
    {%- if message.role == ns.previous -%}
        {%- set ns.alternating = false -%}
    {%- endif -%}
    {%- set ns.previous = message.role -%}
{%- endfor -%}
{{- header('system') -}}
{{- system_message -}}
{%- if not ns.alternating %}
{{ '\n(Turns do not alternate; consecutive turns are merged.)' }}
{%- endif %}
{{- '\nConversation: ' ~ ns.users ~ ' user turns, ' ~ ns.assistants ~ ' assistant turns.' -}}
{{- '<|end|>\n' -}}
{%- for message in loop_messages -%}
    {%- if message.role not in ['user', 'assistant', 'system'] -%}
        {{- raise_exception('Unsupported role: ' ~ message.role) -}}
    {%- endif -%}
    {%- set content = message.content -%}
    {%- if message.role == 'assistant' -%}
        {%- if '</think>' in content -%}
            {%- set reasoning = content.split('</think>')[0].split('<think>')[-1].strip() -%}
            {%- set content = content.split('</think>')[-1].lstrip() -%}
        {%- else -%}
            {%- set reasoning = '' -%}
        {%- endif -%}
        {{- header('assistant') -}}
        {%- if loop.index0 > ns.last_user and reasoning -%}
            {{- '<think>\n' ~ reasoning ~ '\n</think>\n\n' -}}
        {%- endif -%}
        {{- render_content(content) -}}
        {{- '<|end|>\n' -}}
    {%- else -%}
        {{- header(message.role) -}}
        {%- if loop.first and message.role == 'user' and system_message | length > 200 -%}
            {{- '(see the system notes above)\n' -}}
        {%- endif -%}
        {{- render_content(content) -}}
        {%- if loop.index0 == ns.last_user and message.content | wordcount > 50 -%}
            {{- '\n(long question: ' ~ (message.content | wordcount) ~ ' words)' -}}
        {%- endif -%}
        {{- '<|end|>\n' -}}
    {%- endif -%}
{%- endfor -%}
{%- if add_generation_prompt -%}
    {{- header('assistant') -}}
    {%- if enable_thinking is defined and enable_thinking is false -%}
        {{- '<think>\n\n</think>\n\n' -}}
    {%- endif -%}
{%- endif -%}
{#- Summary line for debugging prompts: roles in order, compressed. -#}
{%- if false -%}
    {{- loop_messages | map(attribute='role') | map('upper') | join(' ') -}}
    {{- loop_messages | selectattr('role', 'equalto', 'user') | list | length -}}
    {{- loop_messages | rejectattr('role', 'equalto', 'user') | map(attribute='content') | map('length') | list | tojson -}}
{%- endif -%}
)JINJA";

// Renders one fixed 50-message conversation over and over; only the rendering is inside the timed
// loop.
void BM_RenderChatTemplate(benchmark::State& state) {
  // A copy, because the padding below appends to it. Each padding line is 37 bytes, so the result
  // may pass 4096 by up to 36, and as a Jinja comment with trim dashes it adds nothing to the
  // prompt.
  std::string template_text = kTemplate;
  // Pad to 4 KB with the template's own comment lines.
  while (template_text.size() < 4096)
    template_text += "{#- padding to the measured size -#}\n";
  std::vector<ChatMessage> messages;
  messages.push_back({"system", "You are concise and precise."});
  // After the system message come 25 user and 24 assistant turns. The user turn with i = 24 is the
  // fiftieth message, so the conversation ends on a question.
  for (int i = 0; messages.size() < 50; ++i) {
    messages.push_back(
        {"user", "Question " + std::to_string(i) +
                     ": how does the streaming decoder hold back bytes?"});
    // Without this second test the last pass would add an answer too, giving 51 messages and no
    // open question at the end.
    if (messages.size() < 50) {
      // The closed reasoning block sends each answer through the template's splitting branch. No
      // answer comes after the last user turn, so the template leaves all of this reasoning out of
      // the prompt.
      messages.push_back(
          {"assistant", "<think>\nConsidering question " + std::to_string(i) +
                            ".\n</think>\n\nIt keeps the trailing run."});
    }
  }
  // Lives outside the loop so that the counter below can report the last render's size; it stays 0
  // if the first render fails.
  size_t bytes = 0;
  for (auto _ : state) {
    ChatTemplateResult result =
        RenderChatTemplate(template_text, messages, true, true);
    if (!result.ok) {
      // SkipWithError marks the run as failed but does not leave the loop, hence the break.
      state.SkipWithError(result.error.c_str());
      break;
    }
    bytes = result.text.size();
    benchmark::DoNotOptimize(result);
  }
  // Taken after padding, so this is the size actually rendered.
  state.counters["template_bytes"] = static_cast<double>(template_text.size());
  state.counters["messages"] = static_cast<double>(messages.size());
  state.counters["prompt_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_RenderChatTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace on_device_model::kestrel
