// Parse speed of the JSON reader on the messages the relay carries, beside
// the reference reader (a character-at-a-time library) on the same bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/json/test/json_reference_reader.h"
#include "base/values.h"
#include "benchmark/benchmark.h"

namespace base {
namespace {

// A tool result of about `bytes` bytes as a browser answers a screenshot
// or a page snapshot: a page text with escapes and non-ASCII characters
// (a quarter), a base64 image (the rest) and a few numbers, wrapped in a
// pipe "response" message.
std::string ToolResultMessage(size_t bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // A whole line is added at a time, so the text may end a little over its quarter. For 7 MiB the
  // quarter is 1835008 bytes.
  for (int line = 0; text.size() < bytes / 4; ++line) {
    text += "Line " + std::to_string(line) +
            ": the caf\xC3\xA9 \"menu\" \xE2\x80\x94 \xF0\x9F\x98\x80 and a "
            "tab\there, a path C:\\Users\\page.html\n";
  }
  std::string image;
  uint32_t state = 1;
  // The image takes what the quarter leaves, so the two targets add up to `bytes` even when it
  // does not divide by four.
  while (image.size() < bytes - bytes / 4) {
    // Unsigned arithmetic wraps at 32 bits by definition, and the start state is fixed, so equal
    // sizes give equal bytes on every run. The top six bits pick one of the 64 characters: the
    // first state is 1015568748, which shifted right by 26 is 15, or 'P'.
    state = state * 1664525u + 1013904223u;
    image.push_back(kAlphabet[state >> 26]);
  }
  Value::Dict text_item;
  text_item.Set("type", "text");
  text_item.Set("text", std::move(text));
  Value::Dict image_item;
  image_item.Set("type", "image");
  image_item.Set("mimeType", "image/png");
  image_item.Set("data", std::move(image));
  Value::List content;
  content.Append(std::move(text_item));
  content.Append(std::move(image_item));
  Value::Dict size;
  size.Set("width", 1920);
  size.Set("height", 1080);
  // With two whole numbers beside it, this fraction makes the message hold both INTEGER and DOUBLE
  // values.
  size.Set("scale", 1.25);
  Value::Dict result;
  result.Set("content", std::move(content));
  result.Set("structuredContent", std::move(size));
  Value::Dict response;
  response.Set("result", std::move(result));
  Value::Dict message;
  message.Set("type", "response");
  message.Set("requestToken", "42");
  message.Set("response", std::move(response));
  std::string json;
  JSONWriter::Write(Value(std::move(message)), &json);
  return json;
}

constexpr char kSmallCall[] =
    R"({"jsonrpc":"2.0","id":17,"method":"tools/call","params":{"name":)"
    R"("kestrel_echo","arguments":{"text":"hello \u00e9","n":[1,2.5,-3]}}})";

template <typename Read>
void RunRead(benchmark::State& state, const std::string& json, Read read) {
  for (auto _ : state) {
    // The value is built and destroyed inside the loop, so the time covers freeing the tree as
    // well as parsing.
    std::optional<Value> value = read(json);
    if (!value) {
      // After SkipWithError() the loop has to be left by hand; returning here also skips the byte
      // rate.
      state.SkipWithError("the input was refused");
      return;
    }
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(json.size()));
}

// A function pointer carries no default arguments, so this wrapper supplies them and gives
// RunRead() something callable with the text alone.
std::optional<Value> ReadWithReader(const std::string& json) {
  return JSONReader::Read(json);
}

std::optional<Value> ReadWithReference(const std::string& json) {
  return test::ReadJSONForReference(json);
}

void BM_ReadToolResult7MiB(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count. Being
  // static, the message is built once, before the timed loop.
  static const std::string json = ToolResultMessage(7 << 20);
  RunRead(state, json, ReadWithReader);
}
BENCHMARK(BM_ReadToolResult7MiB)->Unit(benchmark::kMillisecond);

void BM_ReadToolResult7MiBReference(benchmark::State& state) {
  static const std::string json = ToolResultMessage(7 << 20);
  RunRead(state, json, ReadWithReference);
}
BENCHMARK(BM_ReadToolResult7MiBReference)->Unit(benchmark::kMillisecond);

void BM_ReadToolResult1MiB(benchmark::State& state) {
  static const std::string json = ToolResultMessage(1 << 20);
  RunRead(state, json, ReadWithReader);
}
BENCHMARK(BM_ReadToolResult1MiB)->Unit(benchmark::kMicrosecond);

void BM_ReadToolResult1MiBReference(benchmark::State& state) {
  static const std::string json = ToolResultMessage(1 << 20);
  RunRead(state, json, ReadWithReference);
}
BENCHMARK(BM_ReadToolResult1MiBReference)->Unit(benchmark::kMicrosecond);

void BM_ReadSmallCall(benchmark::State& state) {
  // The literal becomes one temporary string that lives until RunRead() returns, so the conversion
  // is not timed.
  RunRead(state, kSmallCall, ReadWithReader);
}
BENCHMARK(BM_ReadSmallCall);

void BM_ReadSmallCallReference(benchmark::State& state) {
  RunRead(state, kSmallCall, ReadWithReference);
}
BENCHMARK(BM_ReadSmallCallReference);

// The writer on the same message, as the relay writes a relayed answer.
void BM_WriteToolResult7MiB(benchmark::State& state) {
  static const std::string json = ToolResultMessage(7 << 20);
  // The tree is read once ahead of the loop, so just the writing is measured.
  const std::optional<Value> value = JSONReader::Read(json);
  for (auto _ : state) {
    // A fresh string each round makes the growth of the output buffer part of the cost.
    std::string written;
    if (!JSONWriter::Write(*value, &written)) {
      state.SkipWithError("the value was refused");
      return;
    }
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_WriteToolResult7MiB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace base
