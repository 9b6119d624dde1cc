/*
 * Turns a preferences record into one serialized struct and back, carrying the engine's bytes as
 * an opaque block with three product values laid over it. Both directions clear the product's bits
 * in that block, so these values live in the record's named fields alone. Writing copies the block
 * first and sets the named fields on top; reading checks the header before it touches the body.
 */
#include "third_party/blink/public/mojom/webpreferences/web_preferences_mojom_serialization.h"

#include <algorithm>

#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/buffer.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"

namespace blink::mojom {

namespace {

using mojo::internal::kStructHeaderSize;

// Version 0 must have exactly this size; a higher version may be larger but not smaller.
constexpr mojo::internal::StructVersionSize kVersionSizes[] = {
    {0, static_cast<uint32_t>(web_pref::kWebPreferencesStructSize)}};

// Clears the product's bits and bytes in a copy of the engine's fields.
void ClearKestrelFields(uint8_t* body) {
  // The offsets count from the struct's start while `body` begins after the 8-byte header, so 0x5a
  // becomes index 0x52.
  constexpr size_t kFlags = kKestrelGrammarFlagsOffset - kStructHeaderSize;
  constexpr size_t kAction =
      kKestrelGrammarMarkerActionOffset - kStructHeaderSize;
  // Bits 6 and 7 make 0xc0, so the mask is 0x3f and the six engine booleans in the same byte
  // survive.
  body[kFlags] &=
      static_cast<uint8_t>(~((1u << kKestrelGrammarAssistantEnabledBit) |
                             (1u << kKestrelGrammarShowIndicatorBit)));
  std::fill(body + kAction, body + kAction + 4, 0);
}

}  // namespace

// static
std::vector<uint8_t> WebPreferencesWriter::Write(
    const web_pref::WebPreferences& prefs) {
  mojo::internal::Buffer buffer;
  size_t offset = buffer.AllocateStruct(
      static_cast<uint32_t>(web_pref::kWebPreferencesStructSize), 0);
  uint8_t* data = buffer.data() + offset;
  std::copy(prefs.engine_fields.begin(), prefs.engine_fields.end(),
            data + kStructHeaderSize);
  // A caller may have filled the engine block itself, so stray product bits are dropped here
  // before the named fields are written.
  ClearKestrelFields(data + kStructHeaderSize);
  mojo::internal::WriteBool(data, kKestrelGrammarFlagsOffset,
                            kKestrelGrammarAssistantEnabledBit,
                            prefs.kestrel_grammar_assistant_enabled);
  mojo::internal::WriteBool(data, kKestrelGrammarFlagsOffset,
                            kKestrelGrammarShowIndicatorBit,
                            prefs.kestrel_grammar_show_indicator);
  mojo::internal::WriteScalar<int32_t>(data, kKestrelGrammarMarkerActionOffset,
                                       prefs.kestrel_grammar_marker_action);
  return buffer.Take();
}

// static
std::optional<web_pref::WebPreferences> WebPreferencesReader::Read(
    std::span<const uint8_t> data) {
  mojo::internal::ValidationContext context(data.data(), data.size());
  std::optional<mojo::internal::StructHeader> header =
      context.ValidateStructHeaderAndClaimMemory(0);
  // The body copy below has no bounds check of its own; it relies on these two checks having
  // proved that the whole known struct is there.
  if (!header || !mojo::internal::ValidationContext::ValidateStructVersion(
                     *header, kVersionSizes)) {
    return std::nullopt;
  }
  web_pref::WebPreferences prefs;
  const uint8_t* body = data.data() + kStructHeaderSize;
  std::copy(body, body + prefs.engine_fields.size(),
            prefs.engine_fields.begin());
  // This clears the copy only; the product's values are still read from `data` below.
  ClearKestrelFields(prefs.engine_fields.data());
  prefs.kestrel_grammar_assistant_enabled =
      mojo::internal::ReadBool(data.data(), kKestrelGrammarFlagsOffset,
                               kKestrelGrammarAssistantEnabledBit);
  prefs.kestrel_grammar_show_indicator = mojo::internal::ReadBool(
      data.data(), kKestrelGrammarFlagsOffset, kKestrelGrammarShowIndicatorBit);
  prefs.kestrel_grammar_marker_action = mojo::internal::ReadScalar<int32_t>(
      data.data(), kKestrelGrammarMarkerActionOffset);
  return prefs;
}

}  // namespace blink::mojom
