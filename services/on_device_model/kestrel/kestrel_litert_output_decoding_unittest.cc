/*
 * Checks the decoding of streamed model output: first the stateless helpers on fixed tables, then
 * whole streams pushed through OnStreamChunk, and last random texts cut at random places. Small
 * encoders build byte-level input from code points or raw bytes, so the expected text can be
 * written as plain bytes. A recorder bound as the output hook collects what each stream sends, and
 * the tests compare that list chunk by chunk, which pins down when text is released as well as
 * what it says. The random test uses the decoding of the complete text as its reference, for both
 * the stateful and the stateless form of the delta function.
 */
#include "services/on_device_model/kestrel/kestrel_litert_output_decoding.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "gtest/gtest.h"

namespace on_device_model::kestrel {
namespace {

// Picks one to four bytes by the size of `cp` and puts the low six bits in the last byte. For
// 0x120, `cp >> 6` is 4 and the low bits are 0x20, which gives 0xC4 0xA0. Nothing is rejected, so
// the caller must pass a code point that UTF-8 can hold.
void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp(uint32_t cp) {
  std::string out;
  AppendUtf8(&out, cp);
  return out;
}

// The byte-level spelling of `bytes`: one alphabet character per byte.
std::string ByteLevel(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    uint32_t cp = b;
    // Bytes in these three ranges are spelled by the code point of the same number. The other 68
    // are numbered in rising order and placed from 256 on: 0..32 become 256..288, 127..160 become
    // 289..322, and 173 becomes 323. A space (32) is thus spelled 0x120 and a line feed (10)
    // 0x10A.
    if (!((b >= 33 && b <= 126) || (b >= 161 && b <= 172) || b >= 174)) {
      uint32_t n = b <= 32 ? b : b <= 160 ? 33 + (b - 127) : 67;
      cp = 256 + n;
    }
    AppendUtf8(&out, cp);
  }
  return out;
}

// Records what a stream hands to the engine.
struct Recorder {
  std::vector<std::string> chunks;
  void OnOutput(int32_t status, const char* text, int32_t last) {
    EXPECT_EQ(0, status);
    EXPECT_EQ(-1, last);
    // Copies the C string up to its first zero byte, so the record stays valid after the call, and
    // a zero byte inside the text would show up as a shortened chunk.
    chunks.push_back(text);
  }
  StreamContext::OutputHook Hook() {
    // The hook holds a bare pointer, so the recorder has to outlive every context that can still
    // run it.
    return base::BindRepeating(&Recorder::OnOutput, base::Unretained(this));
  }
};

// Feeds `chunks` through OnStreamChunk, the last one with the final flag.
std::vector<std::string> Stream(const std::vector<std::string>& chunks) {
  // Declared before the context, so it is destroyed after the context and the hook in it.
  Recorder recorder;
  StreamContext context;
  context.output = recorder.Hook();
  for (size_t i = 0; i < chunks.size(); ++i) {
    // Each chunk crosses as a C string and must hold no raw zero byte; tests spell that byte as
    // Cp(0x100). An empty list would never send the final flag and would fail the checks below, so
    // callers pass at least one chunk, if only an empty one.
    OnStreamChunk(&context, chunks[i].c_str(), i + 1 == chunks.size(), nullptr);
    // The waiting thread may be woken by the final chunk and by no earlier one.
    EXPECT_EQ(i + 1 == chunks.size(), context.wake.IsSignaled());
  }
  EXPECT_TRUE(context.finished);
  EXPECT_FALSE(context.error);
  return recorder.chunks;
}

using Chunks = std::vector<std::string>;

// The cases are the edges of each range, where an offset wrong by one would show: 288 is the last
// of the low control bytes and space, 289 jumps to 127, and 323 stands alone for 173.
TEST(KestrelOutputDecodingTest, ByteUnicodeTable) {
  struct Case {
    uint32_t code_point;
    uint8_t byte;
  } cases[] = {{33, 33},   {126, 126}, {161, 161}, {172, 172}, {174, 174},
               {255, 255}, {256, 0},   {266, 10},  {288, 32},  {289, 127},
               {290, 128}, {322, 160}, {323, 173}};
  for (const Case& c : cases)
    EXPECT_EQ(c.byte, ByteUnicodeTable(c.code_point)) << c.code_point;
}

// A sequence is replaced only if the bytes it spells are valid UTF-8. Cp(0xC3) and Cp(0xA9) are
// four raw bytes that shrink to two, while a lone Cp(0xE9) is just as well an ordinary accented
// letter and must survive. The surrogate, overlong and noncharacter cases show that a sequence of
// the right shape is not enough. The zero byte case gives its length because a plain literal would
// end at the zero.
TEST(KestrelOutputDecodingTest, DecodeByteLevelText) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {"space", Cp(0x120), " "},
      {"line feed", Cp(0x10A), "\n"},
      {"two-byte character", Cp(0xC3) + Cp(0xA9), "\xC3\xA9"},
      {"lone lead byte stays", Cp(0xE9), Cp(0xE9)},
      {"lone continuation stays", Cp(0xA9), Cp(0xA9)},
      {"ascii", "Hello, world!", "Hello, world!"},
      {"ordinary text passes", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
       "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"words", "Hello" + Cp(0x120) + "world" + Cp(0x10A), "Hello world\n"},
      {"three bytes", ByteLevel("\xE6\x97\xA5"), "\xE6\x97\xA5"},
      {"four bytes", ByteLevel("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80"},
      {"truncated sequence stays", ByteLevel("\xE6\x97") + "x",
       ByteLevel("\xE6\x97") + "x"},
      {"surrogate stays", ByteLevel("\xED\xA0\x80"), ByteLevel("\xED\xA0\x80")},
      {"overlong stays", ByteLevel("\xE0\x80\x80"), ByteLevel("\xE0\x80\x80")},
      {"noncharacter stays", ByteLevel("\xEF\xB7\x90"),
       ByteLevel("\xEF\xB7\x90")},
      {"invalid input bytes pass", "a\xFF\xC3z", "a\xFF\xC3z"},
      {"zero byte", "a" + Cp(0x100) + "b", std::string("a\0b", 3)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, DecodeByteLevelText(c.input)) << c.name;
}

// Offsets count raw bytes. "<think>done</think>" is 7 + 4 + 8 = 19 bytes, and two line feeds
// behind it move the start to 21. Without a block the start is 0, even behind leading spaces,
// which then belong to the answer. A prefix such as "<th" gives -1 because it may still grow into
// the tag, whereas "<thx" no longer can. 0xC4 0x8B spells byte 0x0B, which is not among the
// skipped whitespace, so that case stops at 16.
TEST(KestrelOutputDecodingTest, FindVisibleTextStart) {
  struct Case {
    const char* text;
    int64_t start;
  } cases[] = {
      {"", -1},
      {" \t\r\n", -1},
      {"Hello", 0},
      {"  Hi", 0},
      {"<th", -1},
      {"  <think", -1},
      {"<thx", 0},
      {"<thinking about it", 0},
      {"<think>still thinking", -1},
      {"<think>done</think>", 19},
      {"<think>done</think>\n\n", 21},
      {"\n<think>a</think> \n\tAnswer", 20},
      {"<think></think>x", 15},
      // Byte-level whitespace behind the block is skipped as well; other
      // byte-level characters, and such whitespace anywhere else, are not.
      {"<think>a</think>\xC4\x8A\xC4\x8AHi", 20},
      {"<think>a</think>\xC4\xA0\n\xC4\x89\xC4\x8DHi", 23},
      {"<think>a</think>\xC4\x8A", 18},
      {"<think>a</think>\xC4\x8Bx", 16},
      {"\xC4\x8AHi", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.start, FindVisibleTextStart(c.text)) << c.text;
}

// The expected lists also prove that nothing is sent while the start is undecided: "<thi" waits
// and then leaves together with the chunk that rules out a block. Behind a closed block a lone
// 0xC4 waits too, since 0x8A would make it a skipped line feed and 0x8B visible text. A block that
// never closes sends nothing, not even on the final call.
TEST(KestrelOutputDecodingTest, StreamsHideTheReasoningBlock) {
  struct Case {
    const char* name;
    Chunks chunks;
    Chunks sent;
  } cases[] = {
      {"block split over chunks",
       {"<thi", "nk>step one</think>", "\n\nThe answer"},
       {"The answer"}},
      {"block split inside the closing tag",
       {"<think>a</th", "ink>", "  ", "B", "C"},
       {"B", "C"}},
      {"block never closed", {"<think>abc", "def", "ghi"}, {}},
      {"leading whitespace kept", {"  Hi", " there"}, {"  Hi", " there"}},
      {"only whitespace", {"  ", "\n", "\t"}, {}},
      {"not a block after all", {"<thi", "s is fine"}, {"<this is fine"}},
      {"byte-level line feeds behind the block",
       {"<think>a</think>", ByteLevel("\n"), ByteLevel("\n") + "The",
        ByteLevel(" answer")},
       {"The", " answer"}},
      {"byte-level line feed behind the block split in two",
       {"<think>a</think>\xC4", "\x8AHi"},
       {"Hi"}},
      {"a byte-level character behind the block that is no space",
       {"<think>a</think>\xC4", "\x8Bx"},
       {"\x0Bx"}},
      {"a lone 0xC4 ending the stream behind the block",
       {"<think>a</think>", "\xC4"},
       {"\xC4"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.sent, Stream(c.chunks)) << c.name;
}

TEST(KestrelOutputDecodingTest, StreamsHoldBackIncompleteCharacters) {
  // Each of these two is a character of two raw bytes; side by side they spell the two bytes of
  // `e_acute`.
  const std::string a_tilde = Cp(0xC3);    // byte-level 0xC3
  const std::string copyright = Cp(0xA9);  // byte-level 0xA9
  const std::string e_acute = "\xC3\xA9";
  // A run of characters standing for bytes of 0x80 and above stays back even when it already
  // spells a full character, and goes out once a character outside the run or the end of the
  // stream closes it. Cp(0x120) stands for 0x20, below 0x80, so it is sent at once. Some literals
  // are split, as in "\xA5" "b", because a hex escape takes in every hex digit that follows it.
  struct Case {
    const char* name;
    Chunks chunks;
    Chunks sent;
  } cases[] = {
      {"lead byte held back",
       {"abc" + a_tilde, copyright, "!"},
       {"abc", e_acute + "!"}},
      {"complete pair held back until a low byte",
       {a_tilde + copyright, "x"},
       {e_acute + "x"}},
      {"flushed at the end", {"ok " + a_tilde, copyright}, {"ok ", e_acute}},
      {"spaces and newlines",
       {"Hello" + Cp(0x120), "world" + Cp(0x10A)},
       {"Hello ", "world\n"}},
      {"lone lead byte at the end",
       {"x" + Cp(0xE9), "y"},
       {"x", Cp(0xE9) + "y"}},
      {"plain character split after its lead byte",
       {"\xC3", "\xA9x"},
       {e_acute + "x"}},
      {"plain character split in three",
       {"a\xE6", "\x97",
        "\xA5"
        "b"},
       {"a",
        "\xE6\x97\xA5"
        "b"}},
      {"byte-level character split inside its first half",
       {"\xC3", "\x83\xC2\xA9x"},
       {e_acute + "x"}},
      {"byte-level character split inside its second half",
       {a_tilde + "\xC2", "\xA9", "x"},
       {e_acute + "x"}},
      {"a character never finished is sent as the whole text has it",
       {"ab", "\xE6\x97"},
       {"ab", "\xE6\x97"}},
      {"a lead byte before a byte that cannot continue it is not held",
       {"\xE6x\xC3", "\xA9"},
       {"\xE6x", e_acute}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.sent, Stream(c.chunks)) << c.name;
}

TEST(KestrelOutputDecodingTest, ZeroBytesNeverCutTheAnswer) {
  // The byte-level zero byte decodes to 0x00; the rest of the answer must
  // still arrive, so the zero bytes are left out of the C strings.
  EXPECT_EQ(
      Chunks({"before", "after!"}),
      Stream({"before" + Cp(0x100), "after" + Cp(0x100) + Cp(0x100) + "!"}));
  // A chunk that decodes to nothing but zero bytes causes no output call, rather than one with an
  // empty string.
  EXPECT_EQ(Chunks({"end"}), Stream({"end", Cp(0x100)}));
  // The delta itself keeps the byte; only what crosses as a C string drops it.
  size_t emitted = 0;
  EXPECT_EQ(std::string("a\0b", 3),
            StreamVisibleDelta("a" + Cp(0x100) + "b", &emitted, true));
  // The count is in decoded bytes, zero byte included: the input is four raw bytes, the output
  // three.
  EXPECT_EQ(3u, emitted);
}

// The log handler is a plain function without a context argument, so the captured lines reach the
// test through this pointer. It must be set for as long as the handler is installed.
std::vector<std::string>* g_logs = nullptr;

bool CaptureLog(logging::LogSeverity severity,
                const char* file,
                int line,
                size_t message_start,
                const std::string& str) {
  // Drops the prefix with severity, file and line, which would vary.
  g_logs->push_back(str.substr(message_start));
  // True marks the message as handled, so it is not printed as well.
  return true;
}

TEST(KestrelOutputDecodingTest, ErrorsAndLateCalls) {
  std::vector<std::string> logs;
  g_logs = &logs;
  logging::SetLogMessageHandler(&CaptureLog);
  logging::SetVlogLevel(1);

  Recorder recorder;
  StreamContext context;
  context.output = recorder.Hook();
  OnStreamChunk(&context, "Hello", false, nullptr);
  // A null chunk without an error adds no text and leaves the stream open.
  OnStreamChunk(&context, nullptr, false, nullptr);
  // Text that comes with an error is dropped, as `raw_text` shows below. The error alone does not
  // wake the waiting thread; that is left to the final call.
  OnStreamChunk(&context, "ignored", false, "decoder failed");
  EXPECT_TRUE(context.error);
  EXPECT_FALSE(context.wake.IsSignaled());
  OnStreamChunk(&context, nullptr, true, nullptr);
  EXPECT_TRUE(context.finished);
  EXPECT_TRUE(context.wake.IsSignaled());
  // After the final call both kinds of late call change nothing: no text is added or sent, and the
  // second error is not logged.
  OnStreamChunk(&context, " more", false, nullptr);
  OnStreamChunk(&context, " and more", true, "late error");
  EXPECT_EQ(Chunks({"Hello"}), recorder.chunks);
  EXPECT_EQ("Hello", context.raw_text);

  // The handler goes before the ASSERT below, which returns early on failure and would otherwise
  // leave `g_logs` pointing at a destroyed vector.
  logging::SetVlogLevel(0);
  logging::SetLogMessageHandler(nullptr);
  g_logs = nullptr;
  // An ASSERT, since the next check reads `logs[0]`.
  ASSERT_EQ(1u, logs.size());
  EXPECT_NE(std::string::npos,
            logs[0].find("[kestrel-local-ai] streaming decode ended: "
                         "decoder failed"));

  // An error in the final call itself still ends the stream.
  StreamContext failing;
  // This context has no output hook, so the call has to finish without running one.
  OnStreamChunk(&failing, "text", true, "boom");
  EXPECT_TRUE(failing.error);
  EXPECT_TRUE(failing.finished);
  EXPECT_TRUE(failing.wake.IsSignaled());
}

// What the deltas must add up to: the decoding of the whole text.
std::string WholeTextVisible(const std::string& full) {
  // The offset is in raw bytes, so the text is cut first and decoded afterwards. A negative start
  // means that nothing ever became visible, as with an unclosed block or whitespace alone.
  const int64_t start = FindVisibleTextStart(full);
  return start < 0
             ? std::string()
             : DecodeByteLevelText(full.substr(static_cast<size_t>(start)));
}

// Streams `chunks` through both forms of StreamVisibleDelta and through
// OnStreamChunk and checks each against the whole text's decoding.
void ExpectDeltasAddUp(const Chunks& chunks) {
  std::string full;
  for (const std::string& chunk : chunks)
    full += chunk;
  const std::string visible = WholeTextVisible(full);

  std::string raw;
  std::string stateless_text;
  std::string stateful_text;
  size_t stateless_emitted = 0;
  size_t stateful_emitted = 0;
  StreamDecodeState state;
  // Runs once more than there are chunks. The extra turn adds no text and only sets the final
  // flag, so it returns just what was still held back.
  for (size_t i = 0; i <= chunks.size(); ++i) {
    const bool final = i == chunks.size();
    if (!final)
      raw += chunks[i];
    std::string a = StreamVisibleDelta(raw, &stateless_emitted, final);
    std::string b = StreamVisibleDelta(raw, &stateful_emitted, final, &state);
    // Comparing each delta is stricter than comparing the sums: the state may save work but must
    // not change when text is released.
    ASSERT_EQ(a, b) << "chunk " << i;
    stateless_text += a;
    stateful_text += b;
  }
  EXPECT_EQ(visible, stateless_text);
  EXPECT_EQ(visible, stateful_text);
  // Counts decoded bytes including zero bytes, so it is compared with `visible` before those are
  // removed.
  EXPECT_EQ(visible.size(), stateful_emitted);

  // Through the callback the same text arrives, less its zero bytes.
  std::vector<std::string> sent = Stream(chunks.empty() ? Chunks{""} : chunks);
  std::string joined;
  for (const std::string& s : sent) {
    EXPECT_FALSE(s.empty());
    joined += s;
  }
  std::string expected = visible;
  expected.erase(std::remove(expected.begin(), expected.end(), '\0'),
                 expected.end());
  EXPECT_EQ(expected, joined);
}

// Random answers (plain and byte-level text, characters of every length,
// stray and truncated bytes, closed and open reasoning blocks), cut into
// random chunks on character boundaries and at arbitrary bytes: whatever
// the cuts, the deltas add up to the decoding of the whole text, and the
// stateful and stateless forms agree chunk by chunk.
TEST(KestrelOutputDecodingTest, DeltasAddUpToTheVisibleText) {
  // The tag is also present in pieces, so blocks and near misses arise by chance in places where
  // no block was planned.
  const std::vector<std::string> words = {
      "Hello", "world", "<", "think", ">", "</", "x", "42", "é", "日本",
      "\xF0\x9F\x98\x80", " ", "\n", "\t", "\r\n", "  ",
      // Bytes that start no character,
      // or a character never finished.
      "\xC3", "\xE6\x97", "\xA9", "\xC4", "\xFF"};
  const std::vector<std::string> byte_level = {ByteLevel("\xC3\xA9"),
                                               ByteLevel("\xE6\x97\xA5"),
                                               ByteLevel("\xF0\x9F\x98\x80"),
                                               ByteLevel(" "),
                                               ByteLevel("\n"),
                                               Cp(0xC3),
                                               Cp(0xE9),
                                               Cp(0xA9),
                                               Cp(0x100),
                                               Cp(0x120),
                                               Cp(0x10A),
                                               Cp(0x10B),
                                               ByteLevel("\xE6\x97")};
  // Fixed seeds, together with an engine whose output the C++ standard defines, repeat the same
  // texts in every run.
  const uint32_t kSeeds[] = {20240601, 7, 99991};
  for (uint32_t seed : kSeeds) {
    std::mt19937 random(seed);
    // Returns 0..n-1; `n` must not be zero. The plain remainder is used because the results of the
    // standard distributions differ between libraries.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int round = 0; round < 300; ++round) {
      // Pieces, each kept whole when chunks end on characters.
      std::vector<std::string> pieces;
      // Shape 1 starts with a closed block and shape 2 with one left open; 0 and 3 add no block on
      // purpose.
      int shape = round % 4;
      if (shape == 1 || shape == 2) {
        pieces.push_back(pick(2) ? "<think>" : "\n<think>");
        for (size_t i = pick(6); i > 0; --i)
          pieces.push_back(words[pick(words.size())]);
        if (shape == 1)
          pieces.push_back("</think>");
        // With shape 1 this whitespace follows the closing tag and must be skipped; with shape 2
        // it is part of the open block.
        if (pick(2))
          pieces.push_back(pick(2) ? "\n\n" : ByteLevel("\n\n"));
      }
      for (size_t i = pick(30); i > 0; --i) {
        pieces.push_back(pick(2) ? words[pick(words.size())]
                                 : byte_level[pick(byte_level.size())]);
      }
      std::string full;
      for (const std::string& piece : pieces)
        full += piece;
      SCOPED_TRACE(testing::Message()
                   << "seed " << seed << " round " << round << ": " << full);

      // Characters as the pieces spell them, grouped into chunks.
      std::vector<std::string> characters;
      for (const std::string& piece : pieces) {
        for (size_t pos = 0; pos < piece.size();) {
          unsigned char b = static_cast<unsigned char>(piece[pos]);
          size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
          // Stray and truncated bytes claim more than their piece holds: 0xFF asks for four bytes
          // and is cut to one, and 0xE6 0x97 asks for three and is cut to two. Without the limit
          // `pos` would run past the end of the piece.
          len = std::min(len, piece.size() - pos);
          characters.push_back(piece.substr(pos, len));
          pos += len;
        }
      }
      Chunks on_characters;
      for (size_t i = 0; i < characters.size();) {
        // Three times out of four a chunk takes 1 to 3 characters, otherwise 1 to 12. It can still
        // end between two byte-level characters that spell one character together.
        size_t take = 1 + pick(pick(4) ? 3 : 12);
        std::string chunk;
        for (; take > 0 && i < characters.size(); --take)
          chunk += characters[i++];
        on_characters.push_back(chunk);
      }
      {
        SCOPED_TRACE("chunks end on characters");
        ExpectDeltasAddUp(on_characters);
      }

      // The same text cut at any byte, in small and in single-byte chunks.
      for (size_t most : {4, 1}) {
        SCOPED_TRACE(testing::Message() << "chunks of 1.." << most << " bytes");
        Chunks on_bytes;
        for (size_t pos = 0; pos < full.size();) {
          size_t take = std::min(1 + pick(most), full.size() - pos);
          on_bytes.push_back(full.substr(pos, take));
          pos += take;
        }
        ExpectDeltasAddUp(on_bytes);
      }
    }
  }
}

}  // namespace
}  // namespace on_device_model::kestrel
