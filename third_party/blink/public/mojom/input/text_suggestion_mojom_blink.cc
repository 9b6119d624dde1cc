/*
 * Turns text suggestion calls into Mojo messages and back, for a host interface that shows menus
 * and a backend interface that acts on the user's choice. Host proxy methods serialize their
 * arguments and pass the message to client_, while the backend stub unpacks a message and calls
 * impl_. The validators claim each struct, string and array in the order the serializers allocate
 * them, so the two sides must change together. The readers follow offsets without bounds checks
 * and therefore need a message that has already passed its validator.
 */
#include "third_party/blink/public/mojom/input/text_suggestion_mojom_blink.h"

#include <bit>
#include <span>
#include <string>
#include <utility>

#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"

namespace blink::mojom {

namespace {

using mojo::Message;
using mojo::internal::ArrayHeader;
using mojo::internal::ReadScalar;
using mojo::internal::StructHeader;
using mojo::internal::StructVersionSize;
using mojo::internal::ValidationContext;
using mojo::internal::ValidationError;
using mojo::internal::WriteScalar;

// Where the parameter struct starts in a received message; the validators and readers add field
// offsets to it.
constexpr size_t kParams = mojo::kMessageHeaderSize;
// Struct sizes include the 8-byte struct header, so the first field is at offset 8 and an empty
// struct still takes 8 bytes.
constexpr uint32_t kEmptySize = 8;
// 8 bytes of header, two doubles at 8 and 16, and two pointers at 24 and 32.
constexpr uint32_t kMenuSize = 40;
// Fits both kinds of entry: a string pointer at 8 with a flag at 16, or two 32-bit integers at 8
// and 12 with a string pointer at 16.
constexpr uint32_t kSuggestionSize = 24;
// Each table knows version 0 alone; a struct that gains a field needs a new row with its new size.
constexpr StructVersionSize kEmptyVersions[] = {{0, kEmptySize}};
constexpr StructVersionSize kMenuVersions[] = {{0, kMenuSize}};
constexpr StructVersionSize kSuggestionVersions[] = {{0, kSuggestionSize}};

// `field` is the offset of the pointer field that is to refer to the string. The length passed on
// is in UTF-8 bytes, not in UTF-16 units.
void WriteString(mojo::internal::Buffer* buffer,
                 size_t field,
                 const String& text) {
  std::string utf8 = text.Utf8();
  mojo::internal::EncodeString(buffer, field, utf8.data(), utf8.size());
}

// Claims the struct first, which also fills in the header, and only then compares its size and
// version with the known ones.
ValidationError ClaimVersionedStruct(ValidationContext* context,
                                     size_t offset,
                                     std::span<const StructVersionSize> known) {
  StructHeader header;
  ValidationError error = context->ClaimStruct(offset, &header);
  if (error != ValidationError::kNone)
    return error;
  if (!ValidationContext::ValidateStructVersion(header, known))
    return ValidationError::kUnexpectedStructHeader;
  return ValidationError::kNone;
}

// Checks the pointer and the byte array behind it, not whether the bytes are valid UTF-8;
// ReadString finds that out later.
ValidationError ValidateString(ValidationContext* context, size_t field) {
  std::optional<size_t> target;
  // `*target` is used below without a test, which relies on this call failing, rather than leaving
  // it empty, when the pointer is null.
  ValidationError error = context->DecodePointer(field, false, &target);
  if (error != ValidationError::kNone)
    return error;
  ArrayHeader header;
  return context->ClaimArray(*target, 1, &header);
}

// An array of pointers to 24-byte entries, each with a string at
// `string_offset`.
ValidationError ValidateEntries(ValidationContext* context,
                                size_t field,
                                size_t string_offset) {
  std::optional<size_t> target;
  ValidationError error = context->DecodePointer(field, false, &target);
  if (error != ValidationError::kNone)
    return error;
  ArrayHeader header;
  // The element size is 8 because the array holds pointers; the entries themselves are claimed one
  // by one below.
  error = context->ClaimArray(*target, 8, &header);
  if (error != ValidationError::kNone)
    return error;
  // Each entry's struct and then its string are claimed before the next entry, as WriteMenu lays
  // them out. Claiming all the structs first would not match that order.
  for (uint32_t i = 0; i < header.num_elements; ++i) {
    std::optional<size_t> entry;
    error = context->DecodePointer(
        *target + mojo::internal::kArrayHeaderSize + 8 * i, false, &entry);
    if (error != ValidationError::kNone)
      return error;
    error = ClaimVersionedStruct(context, *entry, kSuggestionVersions);
    if (error != ValidationError::kNone)
      return error;
    error = ValidateString(context, *entry + string_offset);
    if (error != ValidationError::kNone)
      return error;
  }
  return ValidationError::kNone;
}

// The 40-byte menu parameters: the point, the marked text and the entries,
// each with a string at `string_offset`.
ValidationError ValidateMenu(ValidationContext* context, size_t string_offset) {
  // The order of claims is the parameters, the marked text, the array, then the entries.
  ValidationError error = ClaimVersionedStruct(context, kParams, kMenuVersions);
  if (error != ValidationError::kNone)
    return error;
  error = ValidateString(context, kParams + 24);
  if (error != ValidationError::kNone)
    return error;
  return ValidateEntries(context, kParams + 32, string_offset);
}

// Picks the checks by method number. None of the host's methods has a reply, so a request that
// expects one is refused before its parameters are looked at.
ValidationError ValidateHostRequest(const Message& message,
                                    ValidationContext* context) {
  if (message.has_flag(mojo::kMessageExpectsResponse))
    return ValidationError::kMessageHeaderInvalidFlags;
  ValidationError error;
  switch (message.name()) {
    case TextSuggestionHost::kStartSuggestionMenuTimerMethod:
      return ClaimVersionedStruct(context, kParams, kEmptyVersions);
    case TextSuggestionHost::kShowSpellCheckSuggestionMenuMethod:
      // A spell check entry begins with its string, right after the 8-byte struct header.
      return ValidateMenu(context, 8);
    case TextSuggestionHost::kShowTextSuggestionMenuMethod:
      // The entry's string follows the marker's tag and the index.
      return ValidateMenu(context, 16);
    case TextSuggestionHost::kShowGrammarReviewMenuMethod:
      // Has the menu's 40-byte size, but the pointer at 32 leads to a second string instead of an
      // array of entries, so ValidateMenu cannot be used.
      error = ClaimVersionedStruct(context, kParams, kMenuVersions);
      if (error != ValidationError::kNone)
        return error;
      error = ValidateString(context, kParams + 24);
      if (error != ValidationError::kNone)
        return error;
      return ValidateString(context, kParams + 32);
    default:
      return ValidationError::kMessageHeaderUnknownMethod;
  }
}

// Neither interface has a method with a response, so any response is refused as unknown.
ValidationError ValidateNoResponse(const Message& message,
                                   ValidationContext* context) {
  return ValidationError::kMessageHeaderUnknownMethod;
}

// Stores the exact bits of the double as an integer, with no rounding: 1.0 is written as
// 0x3FF0000000000000. ReadDouble reverses this.
void WriteDouble(uint8_t* data, size_t offset, double value) {
  WriteScalar<uint64_t>(data, offset, std::bit_cast<uint64_t>(value));
}

double ReadDouble(const uint8_t* data, size_t offset) {
  return std::bit_cast<double>(ReadScalar<uint64_t>(data, offset));
}

// The header and 8 bytes of fields: one string pointer, or up to two 32-bit integers.
constexpr uint32_t kOneFieldSize = 16;
constexpr StructVersionSize kOneFieldVersions[] = {{0, kOneFieldSize}};

ValidationError ValidateBackendRequest(const Message& message,
                                       ValidationContext* context) {
  using Backend = TextSuggestionBackend;
  // Relies on kIgnoreGrammarSuggestionMethod being the highest method number; a method numbered
  // above it is refused until this bound is moved.
  if (message.name() > Backend::kIgnoreGrammarSuggestionMethod)
    return ValidationError::kMessageHeaderUnknownMethod;
  if (message.has_flag(mojo::kMessageExpectsResponse))
    return ValidationError::kMessageHeaderInvalidFlags;
  ValidationError error;
  switch (message.name()) {
    case Backend::kApplySpellCheckSuggestionMethod:
    case Backend::kOnNewWordAddedToDictionaryMethod:
      error = ClaimVersionedStruct(context, kParams, kOneFieldVersions);
      if (error != ValidationError::kNone)
        return error;
      return ValidateString(context, kParams + 8);
    // Integers need no check beyond the struct's size, since any value can be read from them.
    case Backend::kApplyTextSuggestionMethod:
    case Backend::kSuggestionMenuTimeoutCallbackMethod:
      return ClaimVersionedStruct(context, kParams, kOneFieldVersions);
    // For the methods without parameters. A new method that carries fields needs a case of its
    // own, or its larger struct is refused here.
    default:
      return ClaimVersionedStruct(context, kParams, kEmptyVersions);
  }
}

// A pointer holds the distance from its own field to its target: a field at 48 that holds 16 leads
// to 64. A null pointer, stored as 0, would lead back to the field itself.
size_t Follow(const Message& message, size_t field) {
  return field +
         static_cast<size_t>(ReadScalar<uint64_t>(message.data(), field));
}

std::optional<String> ReadString(const Message& message, size_t field) {
  // An array starts with its size in bytes at 0 and its element count at 4; the elements follow at
  // 8.
  size_t array = Follow(message, field);
  uint32_t length = ReadScalar<uint32_t>(message.data(), array + 4);
  String text = String::FromUTF8(std::string_view(
      reinterpret_cast<const char*>(message.data()) + array + 8, length));
  // FromUTF8 gives a null String for malformed UTF-8. Returning nullopt lets callers tell that
  // apart from a valid empty text.
  if (text.IsNull())
    return std::nullopt;
  return text;
}

}  // namespace

// Ties the interface's name to its request and response checks.
const mojo::InterfaceInfo TextSuggestionHost::kInfo = {
    TextSuggestionHost::Name_, &ValidateHostRequest, &ValidateNoResponse};

// As in the other proxy methods, the message is complete before it is handed over, and the result
// of Accept is not used, so a caller learns nothing of a failed send.
void TextSuggestionHost::Proxy_::StartSuggestionMenuTimer() {
  Message message = internal::SerializeStartSuggestionMenuTimer();
  client_->Accept(&message);
}

void TextSuggestionHost::Proxy_::ShowSpellCheckSuggestionMenu(
    double caret_x,
    double caret_y,
    const String& marked_text,
    const Vector<SpellCheckSuggestion>& suggestions) {
  Message message = internal::SerializeShowSpellCheckSuggestionMenu(
      caret_x, caret_y, marked_text, suggestions);
  client_->Accept(&message);
}

void TextSuggestionHost::Proxy_::ShowTextSuggestionMenu(
    double caret_x,
    double caret_y,
    const String& marked_text,
    const Vector<TextSuggestion>& suggestions) {
  Message message = internal::SerializeShowTextSuggestionMenu(
      caret_x, caret_y, marked_text, suggestions);
  client_->Accept(&message);
}

// Sends one text and one correction rather than a list of suggestions.
void TextSuggestionHost::Proxy_::ShowGrammarReviewMenu(
    double x,
    double y,
    const String& text,
    const String& corrected_text) {
  Message message =
      internal::SerializeShowGrammarReviewMenu(x, y, text, corrected_text);
  client_->Accept(&message);
}

const mojo::InterfaceInfo TextSuggestionBackend::kInfo = {
    TextSuggestionBackend::Name_, &ValidateBackendRequest, &ValidateNoResponse};

// Returns false for an unknown method or text that cannot be decoded, and true once impl_ has been
// called. It reads fields at fixed offsets, so ValidateBackendRequest must have accepted the
// message first.
bool TextSuggestionBackend::Stub_::Accept(Message* message) {
  switch (message->name()) {
    case kApplySpellCheckSuggestionMethod:
    // Both methods carry a single string at the same offset, so they share the decoding and part
    // ways only at the call.
    case kOnNewWordAddedToDictionaryMethod: {
      std::optional<String> text = ReadString(*message, kParams + 8);
      // Leaves before impl_ is reached, so malformed text never gets to the implementation.
      if (!text)
        return false;
      if (message->name() == kApplySpellCheckSuggestionMethod)
        impl_->ApplySpellCheckSuggestion(*text);
      else
        impl_->OnNewWordAddedToDictionary(*text);
      return true;
    }
    // The two integers share the 8 bytes after the header, in the order the three-argument
    // SerializeBackendRequest writes them.
    case kApplyTextSuggestionMethod:
      impl_->ApplyTextSuggestion(
          ReadScalar<int32_t>(message->data(), kParams + 8),
          ReadScalar<int32_t>(message->data(), kParams + 12));
      return true;
    case kDeleteActiveSuggestionRangeMethod:
      impl_->DeleteActiveSuggestionRange();
      return true;
    case kOnSuggestionMenuClosedMethod:
      impl_->OnSuggestionMenuClosed();
      return true;
    case kSuggestionMenuTimeoutCallbackMethod:
      impl_->SuggestionMenuTimeoutCallback(
          ReadScalar<int32_t>(message->data(), kParams + 8));
      return true;
    case kStartGrammarReviewMethod:
      impl_->StartGrammarReview();
      return true;
    case kIgnoreGrammarSuggestionMethod:
      impl_->IgnoreGrammarSuggestion();
      return true;
    default:
      return false;
  }
}

namespace internal {

// For methods without parameters. An empty struct is still written, since the validator claims one
// for these methods too.
Message SerializeBackendRequest(uint32_t method) {
  Message message(method, 0, 0);
  message.payload_buffer()->AllocateStruct(kEmptySize, 0);
  return message;
}

// The struct is allocated before the string, so the string's bytes come after it, as the validator
// claims them.
Message SerializeBackendRequest(uint32_t method, const String& text) {
  Message message(method, 0, 0);
  mojo::internal::Buffer* buffer = message.payload_buffer();
  size_t params = buffer->AllocateStruct(kOneFieldSize, 0);
  WriteString(buffer, params + 8, text);
  return message;
}

// Writes two integers. For kSuggestionMenuTimeoutCallbackMethod the stub reads only the first.
Message SerializeBackendRequest(uint32_t method,
                                int32_t first,
                                int32_t second) {
  Message message(method, 0, 0);
  mojo::internal::Buffer* buffer = message.payload_buffer();
  size_t params = buffer->AllocateStruct(kOneFieldSize, 0);
  WriteScalar<int32_t>(buffer->data(), params + 8, first);
  WriteScalar<int32_t>(buffer->data(), params + 12, second);
  return message;
}

Message SerializeStartSuggestionMenuTimer() {
  Message message(TextSuggestionHost::kStartSuggestionMenuTimerMethod, 0, 0);
  message.payload_buffer()->AllocateStruct(kEmptySize, 0);
  return message;
}

namespace {

// Writes the 40-byte menu parameters with an array of `count` 24-byte
// entries, each allocated and then filled by `write_entry` (index, offset)
// before the next, in the order the checks claim them.
template <typename WriteEntry>
void WriteMenu(mojo::internal::Buffer* buffer,
               double caret_x,
               double caret_y,
               const String& marked_text,
               size_t count,
               WriteEntry write_entry) {
  // Positions are kept as offsets and data() is asked for again at each write, so the code stays
  // right if an allocation moves the buffer's storage.
  size_t params = buffer->AllocateStruct(kMenuSize, 0);
  WriteDouble(buffer->data(), params + 8, caret_x);
  WriteDouble(buffer->data(), params + 16, caret_y);
  WriteString(buffer, params + 24, marked_text);
  // An 8-byte array header and one 8-byte pointer per entry: 3 entries take 32 bytes, and none
  // still takes the 8 of the header.
  size_t array = buffer->Allocate(8 + 8 * count);
  WriteScalar<uint32_t>(buffer->data(), array,
                        static_cast<uint32_t>(8 + 8 * count));
  WriteScalar<uint32_t>(buffer->data(), array + 4,
                        static_cast<uint32_t>(count));
  // Can be linked before the entries exist, since the array's place is already known.
  mojo::internal::EncodePointer(buffer, params + 32, array);
  for (size_t i = 0; i < count; ++i) {
    size_t entry = buffer->AllocateStruct(kSuggestionSize, 0);
    // The pointer slot of entry i is 8 + 8 * i bytes into the array, so entry 2 uses the slot at
    // 24. ReadMenu computes the same place.
    mojo::internal::EncodePointer(buffer, array + 8 + 8 * i, entry);
    write_entry(i, entry);
  }
}

}  // namespace

Message SerializeShowSpellCheckSuggestionMenu(
    double caret_x,
    double caret_y,
    const String& marked_text,
    const Vector<SpellCheckSuggestion>& suggestions) {
  Message message(TextSuggestionHost::kShowSpellCheckSuggestionMenuMethod, 0,
                  0);
  mojo::internal::Buffer* buffer = message.payload_buffer();
  // The callback fills in an entry WriteMenu has just allocated: the string pointer at 8, and the
  // grammar flag as bit 0 of the byte at 16.
  WriteMenu(buffer, caret_x, caret_y, marked_text, suggestions.size(),
            [&](size_t i, size_t entry) {
              WriteString(buffer, entry + 8, suggestions[i].suggestion);
              mojo::internal::WriteBool(buffer->data(), entry + 16, 0,
                                        suggestions[i].is_grammar_issue);
            });
  return message;
}

Message SerializeShowTextSuggestionMenu(
    double caret_x,
    double caret_y,
    const String& marked_text,
    const Vector<TextSuggestion>& suggestions) {
  Message message(TextSuggestionHost::kShowTextSuggestionMenuMethod, 0, 0);
  mojo::internal::Buffer* buffer = message.payload_buffer();
  // The tag and the index come first here, which moves the string pointer to 16; the validator and
  // the reader use that same offset.
  WriteMenu(buffer, caret_x, caret_y, marked_text, suggestions.size(),
            [&](size_t i, size_t entry) {
              WriteScalar<int32_t>(buffer->data(), entry + 8,
                                   suggestions[i].marker_tag);
              WriteScalar<int32_t>(buffer->data(), entry + 12,
                                   suggestions[i].suggestion_index);
              WriteString(buffer, entry + 16, suggestions[i].suggestion);
            });
  return message;
}

// Lays out its own parameters instead of calling WriteMenu, because its second pointer leads to a
// string and not to an array.
Message SerializeShowGrammarReviewMenu(double x,
                                       double y,
                                       const String& text,
                                       const String& corrected_text) {
  Message message(TextSuggestionHost::kShowGrammarReviewMenuMethod, 0, 0);
  mojo::internal::Buffer* buffer = message.payload_buffer();
  size_t params = buffer->AllocateStruct(kMenuSize, 0);
  WriteDouble(buffer->data(), params + 8, x);
  WriteDouble(buffer->data(), params + 16, y);
  // A null String is replaced before encoding, here and for the correction, so both fields always
  // point at a string, as the validator requires.
  WriteString(buffer, params + 24, text.IsNull() ? String(u"") : text);
  WriteString(buffer, params + 32,
              corrected_text.IsNull() ? String(u"") : corrected_text);
  return message;
}

namespace {

// Reads a checked menu's point, marked text and entries; `read_entry`
// turns an entry's offset into an element, nullopt for bad text.
template <typename Menu, typename ReadEntry>
std::optional<Menu> ReadMenu(const Message& message, ReadEntry read_entry) {
  // Filled in step by step and returned only when everything has been decoded; a failure gives
  // nullopt, not a partial menu.
  Menu menu;
  menu.caret_x = ReadDouble(message.data(), kParams + 8);
  menu.caret_y = ReadDouble(message.data(), kParams + 16);
  std::optional<String> marked = ReadString(message, kParams + 24);
  if (!marked)
    return std::nullopt;
  menu.marked_text = *marked;
  // The array's count was checked along with its entries by ValidateEntries, so the loop can trust
  // it for its bounds.
  size_t array = Follow(message, kParams + 32);
  uint32_t count = ReadScalar<uint32_t>(message.data(), array + 4);
  for (uint32_t i = 0; i < count; ++i) {
    auto entry = read_entry(Follow(message, array + 8 + 8 * i));
    // A single entry with malformed text rejects the whole menu.
    if (!entry)
      return std::nullopt;
    menu.suggestions.push_back(std::move(*entry));
  }
  return menu;
}

}  // namespace

std::optional<SpellCheckSuggestionMenu> DeserializeShowSpellCheckSuggestionMenu(
    const Message& message) {
  // The lambda may hold `message` by reference because ReadMenu calls it only before returning.
  return ReadMenu<SpellCheckSuggestionMenu>(
      message, [&](size_t entry) -> std::optional<SpellCheckSuggestion> {
        std::optional<String> suggestion = ReadString(message, entry + 8);
        if (!suggestion)
          return std::nullopt;
        // Reads the flag from the same byte and bit that SerializeShowSpellCheckSuggestionMenu
        // sets.
        return SpellCheckSuggestion{
            *suggestion,
            mojo::internal::ReadBool(message.data(), entry + 16, 0)};
      });
}

std::optional<TextSuggestionMenu> DeserializeShowTextSuggestionMenu(
    const Message& message) {
  return ReadMenu<TextSuggestionMenu>(
      message, [&](size_t entry) -> std::optional<TextSuggestion> {
        std::optional<String> suggestion = ReadString(message, entry + 16);
        if (!suggestion)
          return std::nullopt;
        // The fields are given by position: tag, index, then text.
        return TextSuggestion{ReadScalar<int32_t>(message.data(), entry + 8),
                              ReadScalar<int32_t>(message.data(), entry + 12),
                              *suggestion};
      });
}

// Mirrors SerializeShowGrammarReviewMenu and needs a message that passed the host's checks.
std::optional<GrammarReviewMenu> DeserializeShowGrammarReviewMenu(
    const Message& message) {
  GrammarReviewMenu menu;
  menu.x = ReadDouble(message.data(), kParams + 8);
  menu.y = ReadDouble(message.data(), kParams + 16);
  std::optional<String> text = ReadString(message, kParams + 24);
  std::optional<String> corrected = ReadString(message, kParams + 32);
  // Both strings must decode; a correction without its source text, or the reverse, is not
  // returned.
  if (!text || !corrected)
    return std::nullopt;
  menu.text = *text;
  menu.corrected_text = *corrected;
  return menu;
}

}  // namespace internal

}  // namespace blink::mojom
