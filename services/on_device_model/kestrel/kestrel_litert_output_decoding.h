#ifndef SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_OUTPUT_DECODING_H_
#define SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_OUTPUT_DECODING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/functional/callback.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/thread_checker.h"

// Turns the runtime's streamed output into the text the engine shows: the
// leading reasoning block ("<think>" ... "</think>") is hidden, the tail of
// a character that is not complete yet is held back, and text in the
// byte-level alphabet of GPT-2's byte-pair encoding is turned back into
// bytes.
namespace on_device_model::kestrel {

// What the decoding remembers between chunks, so that each chunk costs only
// its own length however long the answer grows. The deltas add up to what
// the whole text decodes to, wherever the chunks end, inside a character
// too.
struct StreamDecodeState {
  enum class Phase {
    kLeading,     // Skipping leading whitespace; nothing seen yet.
    kInThink,     // Inside a reasoning block, looking for its end.
    kAfterThink,  // After "</think>", skipping the whitespace behind it.
    kVisible,     // The visible start is fixed.
  };
  Phase phase = Phase::kLeading;
  // Where the scan of the current phase goes on.
  size_t scan_pos = 0;
  // Byte offset of the visible text, once fixed.
  size_t visible_start = 0;
  // Raw bytes before this offset have been decoded and sent.
  size_t decoded_upto = 0;
  // Start of the trailing run of byte-level characters that stand for bytes
  // of 0x80 and above, or npos; `classified_upto` is how far the raw text
  // has been sorted into runs (not into a character that the next bytes
  // may still complete).
  size_t run_start = std::string::npos;
  size_t classified_upto = 0;
};

// One generation's streaming state (the waiting generate call owns it).
struct StreamContext {
  // Receives each chunk of visible text as (status 0, text, last field -1).
  // The text never contains a zero byte. The model-interface code adapts
  // this to the engine's output record and callback.
  using OutputHook = base::RepeatingCallback<
      void(int32_t status, const char* text, int32_t last)>;

  StreamContext();
  StreamContext(const StreamContext&) = delete;
  StreamContext& operator=(const StreamContext&) = delete;
  ~StreamContext();

  // A copy of the output callback.
  OutputHook output;
  // The raw text received so far.
  std::string raw_text;
  // Bytes of decoded visible text already handed to `output`.
  size_t emitted_length = 0;
  // Signalled once, by the last callback; manual reset.
  base::WaitableEvent wake;
  bool error = false;
  bool finished = false;
  StreamDecodeState decode;

  // The thread that made the context and waits for `wake` (the generate
  // call's caller), which also destroys it.
  THREAD_CHECKER(caller_thread_checker);
  // The runtime's decode thread, bound by the first callback; every
  // callback of one decode comes on it.
  THREAD_CHECKER(decode_thread_checker);
};

// The runtime's streaming callback; `context` is a StreamContext. `chunk`
// and `error_message` may be null. Runs on the runtime's decode thread; the
// context must not be touched by anyone else until `wake` is signalled,
// after which this function no longer touches it.
void OnStreamChunk(void* context,
                   const char* chunk,
                   bool is_final,
                   const char* error_message);

// The new visible text of `accumulated` beyond `*emitted_length` decoded
// bytes; advances `*emitted_length`. Unless `is_final`, a trailing run of
// byte-level characters and a trailing character that is not complete yet
// are held back, and so is the visible start while a byte-level space may
// still follow a reasoning block. Without `state` the whole text is looked
// at on every call; with it, only what is new since the last call. Either
// way the deltas add up to the decoding of the final text.
std::string StreamVisibleDelta(std::string_view accumulated,
                               size_t* emitted_length,
                               bool is_final,
                               StreamDecodeState* state = nullptr);

// Byte offset where the visible answer starts, or -1 while nothing may be
// shown yet. After a leading reasoning block, the spaces, tabs, carriage
// returns and line feeds behind "</think>" are skipped, whether they come
// as bytes or as byte-level characters.
int64_t FindVisibleTextStart(std::string_view text);

// The byte that a code point of the byte alphabet (33..126, 161..172,
// 174..323) stands for. Only those code points may be passed.
uint8_t ByteUnicodeTable(uint32_t code_point);

// Turns sequences of byte-alphabet characters that spell valid UTF-8 back
// into those bytes; everything else passes through unchanged.
std::string DecodeByteLevelText(std::string_view text);

}  // namespace on_device_model::kestrel

#endif  // SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_OUTPUT_DECODING_H_
