#include "services/on_device_model/kestrel/kestrel_litert_output_decoding.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/logging.h"

namespace on_device_model::kestrel {

namespace {

constexpr std::string_view kThinkOpen = "<think>";
constexpr std::string_view kThinkClose = "</think>";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Length of the whitespace character at `pos` behind a closing "</think>":
// a space, tab, carriage return or line feed, as a byte or as its
// byte-level character (U+0120, U+0109, U+010D, U+010A, which the decoder
// turns into those bytes); 0 for anything else. Byte-level models write
// the tags as special tokens but the line feeds after them as ordinary
// text, so both forms must be skipped for the answer not to open with
// them.
size_t ThinkGapSpaceLength(std::string_view text, size_t pos) {
  if (IsSpace(text[pos]))
    return 1;
  if (text.size() - pos < 2 || static_cast<uint8_t>(text[pos]) != 0xC4)
    return 0;
  switch (static_cast<uint8_t>(text[pos + 1])) {
    case 0x89:  // U+0109, tab
    case 0x8A:  // U+010A, line feed
    case 0x8D:  // U+010D, carriage return
    case 0xA0:  // U+0120, space
      return 2;
    default:
      return 0;
  }
}

size_t SkipThinkGap(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    size_t length = ThinkGapSpaceLength(text, pos);
    if (!length)
      break;
    pos += length;
  }
  return pos;
}

// One character of the input: a strictly valid UTF-8 character, or a single
// byte that does not start one.
struct Element {
  size_t begin = 0;
  size_t length = 1;
  uint32_t code_point = 0;
  bool valid = false;
};

Element NextElement(std::string_view text, size_t pos) {
  Element e;
  e.begin = pos;
  const uint8_t b = static_cast<uint8_t>(text[pos]);
  if (b < 0x80) {
    e.code_point = b;
    e.valid = true;
    return e;
  }
  size_t length;
  uint32_t cp;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    cp = b & 0x07;
  } else {
    return e;
  }
  if (text.size() - pos < length)
    return e;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t c = static_cast<uint8_t>(text[pos + k]);
    if ((c & 0xC0) != 0x80)
      return e;
    cp = (cp << 6) | (c & 0x3F);
  }
  if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) ||
      cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return e;
  }
  e.length = length;
  e.code_point = cp;
  e.valid = true;
  return e;
}

bool InByteAlphabet(uint32_t cp) {
  return (cp >= 33 && cp <= 126) || (cp >= 161 && cp <= 172) ||
         (cp >= 174 && cp <= 323);
}

// A byte-alphabet character that stands for a byte of 0x80 or above: the
// material of a multi-byte character.
bool IsRunElement(const Element& e) {
  return e.valid && InByteAlphabet(e.code_point) &&
         ByteUnicodeTable(e.code_point) >= 0x80;
}

// Whether `bytes` are one valid UTF-8 character that is neither a surrogate
// nor a noncharacter.
bool IsGoodCharacter(const uint8_t* bytes, size_t length) {
  std::string_view text(reinterpret_cast<const char*>(bytes), length);
  Element e = NextElement(text, 0);
  if (!e.valid || e.length != length)
    return false;
  const uint32_t cp = e.code_point;
  if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE)
    return false;
  return true;
}

// How many bytes the character that `lead` starts takes: 2 to 4, or 0 for a
// byte that starts no multi-byte character.
size_t LeadByteLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 0;
}

// Whether the bytes from `pos` to the end are the start of a multi-byte
// character that the next bytes may still complete: how they are read is
// not settled yet. At most the last three bytes are.
bool MayGrowIntoCharacter(std::string_view text, size_t pos) {
  const size_t length = LeadByteLength(static_cast<uint8_t>(text[pos]));
  if (!length || text.size() - pos >= length)
    return false;
  for (size_t k = pos + 1; k < text.size(); ++k) {
    if ((static_cast<uint8_t>(text[k]) & 0xC0) != 0x80)
      return false;
  }
  return true;
}

// Start of the trailing run of `text` from `from` on (npos when the text
// does not end inside a run), given the run state at `from`. With
// `hold_incomplete`, the sorting stops before a character that the next
// bytes may still complete; `*settled` is where it stopped.
size_t TrailingRunStart(std::string_view text,
                        size_t from,
                        size_t run_start,
                        bool hold_incomplete,
                        size_t* settled) {
  size_t pos = from;
  while (pos < text.size()) {
    if (hold_incomplete && MayGrowIntoCharacter(text, pos))
      break;
    Element e = NextElement(text, pos);
    if (IsRunElement(e)) {
      if (run_start == std::string::npos)
        run_start = pos;
    } else {
      run_start = std::string::npos;
    }
    pos += e.length;
  }
  *settled = pos;
  return run_start;
}

// Where the text that may be decoded now ends: before a trailing run of
// byte-level characters, or else before a character still incomplete.
size_t StableEnd(size_t run_start, size_t settled) {
  return run_start != std::string::npos ? run_start : settled;
}

void SendChunk(StreamContext* context, std::string text) {
  // The text crosses as a C string: a zero byte would cut off everything
  // after it, so decoded zero bytes are left out.
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  if (text.empty() || !context->output)
    return;
  context->output.Run(0, text.c_str(), -1);
}

// The incremental form of FindVisibleTextStart: the same answer for text
// that has only grown since the last call.
int64_t AdvanceVisibleStart(std::string_view text,
                            bool is_final,
                            StreamDecodeState* state) {
  using Phase = StreamDecodeState::Phase;
  while (true) {
    switch (state->phase) {
      case Phase::kVisible:
        return static_cast<int64_t>(state->visible_start);
      case Phase::kLeading: {
        size_t pos = state->scan_pos;
        while (pos < text.size() && IsSpace(text[pos]))
          ++pos;
        state->scan_pos = pos;
        if (pos >= text.size())
          return -1;
        std::string_view rest = text.substr(pos);
        if (rest.size() < kThinkOpen.size()) {
          if (kThinkOpen.substr(0, rest.size()) == rest)
            return -1;
          state->visible_start = 0;
          state->phase = Phase::kVisible;
          continue;
        }
        if (rest.substr(0, kThinkOpen.size()) != kThinkOpen) {
          state->visible_start = 0;
          state->phase = Phase::kVisible;
          continue;
        }
        state->phase = Phase::kInThink;
        state->scan_pos = pos + kThinkOpen.size();
        continue;
      }
      case Phase::kInThink: {
        size_t close = text.find(kThinkClose, state->scan_pos);
        if (close == std::string_view::npos) {
          // The closing tag may begin in the last few bytes.
          if (text.size() >= kThinkClose.size() &&
              text.size() - kThinkClose.size() + 1 > state->scan_pos) {
            state->scan_pos = text.size() - kThinkClose.size() + 1;
          }
          return -1;
        }
        state->phase = Phase::kAfterThink;
        state->scan_pos = close + kThinkClose.size();
        continue;
      }
      case Phase::kAfterThink: {
        size_t pos = SkipThinkGap(text, state->scan_pos);
        state->scan_pos = pos;
        // A last byte 0xC4 may begin a byte-level space: the start is fixed
        // once the next byte shows whether it does.
        if (!is_final && pos + 1 == text.size() &&
            static_cast<uint8_t>(text[pos]) == 0xC4) {
          return -1;
        }
        if (pos < text.size()) {
          state->visible_start = pos;
          state->phase = Phase::kVisible;
        }
        return static_cast<int64_t>(pos);
      }
    }
  }
}

std::string IncrementalDelta(std::string_view text,
                             size_t* emitted_length,
                             bool is_final,
                             StreamDecodeState* state) {
  const int64_t start = AdvanceVisibleStart(text, is_final, state);
  if (start < 0 || state->phase != StreamDecodeState::Phase::kVisible)
    return std::string();
  if (state->decoded_upto < state->visible_start) {
    state->decoded_upto = state->visible_start;
    state->classified_upto = state->visible_start;
    state->run_start = std::string::npos;
  }
  size_t settled = text.size();
  state->run_start = TrailingRunStart(text, state->classified_upto,
                                      state->run_start, !is_final, &settled);
  state->classified_upto = settled;
  const size_t cut =
      is_final ? text.size() : StableEnd(state->run_start, settled);
  if (cut <= state->decoded_upto)
    return std::string();
  std::string delta = DecodeByteLevelText(
      text.substr(state->decoded_upto, cut - state->decoded_upto));
  state->decoded_upto = cut;
  *emitted_length += delta.size();
  return delta;
}

}  // namespace

StreamContext::StreamContext()
    : wake(base::WaitableEvent::ResetPolicy::MANUAL,
           base::WaitableEvent::InitialState::NOT_SIGNALED) {
  DETACH_FROM_THREAD(decode_thread_checker);
}

StreamContext::~StreamContext() {
  DCHECK_CALLED_ON_VALID_THREAD(caller_thread_checker);
}

uint8_t ByteUnicodeTable(uint32_t code_point) {
  // The bytes that have no printable character of their own, in order:
  // 0..32, 127..160 and 173. Code point 256 + n stands for the n-th.
  static const std::array<uint8_t, 68> kTable = [] {
    std::array<uint8_t, 68> table{};
    size_t n = 0;
    for (int b = 0; b <= 32; ++b)
      table[n++] = static_cast<uint8_t>(b);
    for (int b = 127; b <= 160; ++b)
      table[n++] = static_cast<uint8_t>(b);
    table[n++] = 173;
    return table;
  }();
  if (code_point >= 256 && code_point <= 323)
    return kTable[code_point - 256];
  return static_cast<uint8_t>(code_point);
}

int64_t FindVisibleTextStart(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && IsSpace(text[pos]))
    ++pos;
  if (pos >= text.size())
    return -1;
  std::string_view rest = text.substr(pos);
  if (rest.size() < kThinkOpen.size())
    return kThinkOpen.substr(0, rest.size()) == rest ? -1 : 0;
  if (rest.substr(0, kThinkOpen.size()) != kThinkOpen)
    return 0;
  size_t close = text.find(kThinkClose, pos + kThinkOpen.size());
  if (close == std::string_view::npos)
    return -1;
  return static_cast<int64_t>(SkipThinkGap(text, close + kThinkClose.size()));
}

std::string DecodeByteLevelText(std::string_view text) {
  std::vector<Element> elements;
  elements.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    elements.push_back(NextElement(text, pos));
    pos += elements.back().length;
  }
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    if (e.valid && InByteAlphabet(e.code_point)) {
      const uint8_t b = ByteUnicodeTable(e.code_point);
      if (b < 0x80) {
        out.push_back(static_cast<char>(b));
        continue;
      }
      const size_t length = LeadByteLength(b);
      if (length && i + length <= elements.size()) {
        uint8_t bytes[4] = {b};
        bool ok = true;
        for (size_t k = 1; k < length && ok; ++k) {
          const Element& next = elements[i + k];
          if (!next.valid || !InByteAlphabet(next.code_point)) {
            ok = false;
            break;
          }
          bytes[k] = ByteUnicodeTable(next.code_point);
          ok = bytes[k] >= 0x80 && bytes[k] <= 0xBF;
        }
        if (ok && IsGoodCharacter(bytes, length)) {
          out.append(reinterpret_cast<const char*>(bytes), length);
          i += length - 1;
          continue;
        }
      }
    }
    out.append(text.substr(e.begin, e.length));
  }
  return out;
}

std::string StreamVisibleDelta(std::string_view accumulated,
                               size_t* emitted_length,
                               bool is_final,
                               StreamDecodeState* state) {
  if (state)
    return IncrementalDelta(accumulated, emitted_length, is_final, state);
  const int64_t start = FindVisibleTextStart(accumulated);
  if (start < 0)
    return std::string();
  std::string_view visible = accumulated.substr(static_cast<size_t>(start));
  if (!is_final) {
    size_t settled = visible.size();
    size_t run = TrailingRunStart(visible, 0, std::string::npos,
                                  /*hold_incomplete=*/true, &settled);
    visible = visible.substr(0, StableEnd(run, settled));
  }
  std::string decoded = DecodeByteLevelText(visible);
  if (decoded.size() <= *emitted_length)
    return std::string();
  std::string delta = decoded.substr(*emitted_length);
  *emitted_length = decoded.size();
  return delta;
}

void OnStreamChunk(void* data,
                   const char* chunk,
                   bool is_final,
                   const char* error_message) {
  auto* context = static_cast<StreamContext*>(data);
  DCHECK_CALLED_ON_VALID_THREAD(context->decode_thread_checker);
  if (context->finished)
    return;
  if (error_message && *error_message) {
    context->error = true;
    VLOG(1) << "[kestrel-local-ai] streaming decode ended: " << error_message;
  } else if (chunk && *chunk) {
    context->raw_text.append(chunk);
    std::string delta =
        StreamVisibleDelta(context->raw_text, &context->emitted_length,
                           /*is_final=*/false, &context->decode);
    if (!delta.empty())
      SendChunk(context, std::move(delta));
  }
  if (is_final) {
    std::string delta =
        StreamVisibleDelta(context->raw_text, &context->emitted_length,
                           /*is_final=*/true, &context->decode);
    if (!delta.empty())
      SendChunk(context, std::move(delta));
    context->finished = true;
    // The waiting call may destroy the context as soon as this returns.
    context->wake.Signal();
  }
}

}  // namespace on_device_model::kestrel
