/*
 * Turns grammar check calls into Mojo messages and back, and checks the byte layout of both
 * directions. A call on the proxy is serialized and sent with a responder that holds the caller's
 * callback; the stub reads the text, calls the implementation and sends the reply under the same
 * request id. The validators walk structs, arrays and strings by offset from the start of the
 * message. The deserializers do no bounds checks of their own, so a message has to pass the
 * matching validator before it is read.
 */
#include "third_party/blink/public/mojom/kestrel/kestrel_grammar_checker_mojom_blink.h"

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

// Parameters start right after the 24-byte header. In a request the text pointer is therefore at
// 24 + 8 = 32 and the string it leads to at 40.
constexpr size_t kParams = mojo::kMessageHeaderSize;
constexpr uint32_t kRequestSize = 16;
constexpr uint32_t kResponseSize = 24;
constexpr uint32_t kIssueSize = 24;
constexpr StructVersionSize kRequestVersions[] = {{0, kRequestSize}};
constexpr StructVersionSize kResponseVersions[] = {{0, kResponseSize}};
constexpr StructVersionSize kIssueVersions[] = {{0, kIssueSize}};

void WriteString(mojo::internal::Buffer* buffer,
                 size_t field,
                 const String& text) {
  // The local keeps the encoded bytes alive while EncodeString reads them through a raw pointer.
  std::string utf8 = text.Utf8();
  mojo::internal::EncodeString(buffer, field, utf8.data(), utf8.size());
}

// Claims a struct at `offset` of one of the `known` sizes.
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

// A non-null string through the pointer at `field`.
ValidationError ValidateString(ValidationContext* context, size_t field) {
  // Passing false refuses a null pointer, which is what makes the dereference of `target` below
  // valid. Only the extent of the array is checked here; whether its bytes are UTF-8 is found out
  // later, in ReadString.
  std::optional<size_t> target;
  ValidationError error = context->DecodePointer(field, false, &target);
  if (error != ValidationError::kNone)
    return error;
  ArrayHeader header;
  return context->ClaimArray(*target, 1, &header);
}

// A non-null array of non-null pointers through the pointer at `field`;
// calls `element(context, element_field)` for each.
template <typename F>
ValidationError ValidatePointerArray(ValidationContext* context,
                                     size_t field,
                                     F element) {
  std::optional<size_t> target;
  ValidationError error = context->DecodePointer(field, false, &target);
  if (error != ValidationError::kNone)
    return error;
  ArrayHeader header;
  error = context->ClaimArray(*target, 8, &header);
  if (error != ValidationError::kNone)
    return error;
  // Each element is checked with everything below it before the next one, the same depth-first
  // order in which SerializeCheckGrammarResponse lays the objects out. For an array at 48 the
  // pointer fields are at 56, 64 and so on.
  for (uint32_t i = 0; i < header.num_elements; ++i) {
    error =
        element(context, *target + mojo::internal::kArrayHeaderSize + 8 * i);
    if (error != ValidationError::kNone)
      return error;
  }
  return ValidationError::kNone;
}

// Checks one issue of the reply and, through its pointer at byte 16, the suggestion strings. The
// values of offset and length are not looked at, so a length of -1 passes and reaches the callback
// as sent.
ValidationError ValidateIssue(ValidationContext* context, size_t field) {
  std::optional<size_t> target;
  ValidationError error = context->DecodePointer(field, false, &target);
  if (error != ValidationError::kNone)
    return error;
  error = ClaimVersionedStruct(context, *target, kIssueVersions);
  if (error != ValidationError::kNone)
    return error;
  return ValidatePointerArray(context, *target + 16, ValidateString);
}

// The order decides which error is reported: a message with both a wrong method and no reply flag
// counts as an unknown method. The header itself is left to the caller, since claiming starts at
// kParams.
ValidationError ValidateRequestParams(const Message& message,
                                      ValidationContext* context) {
  if (message.name() != KestrelGrammarChecker::kCheckGrammarMethod)
    return ValidationError::kMessageHeaderUnknownMethod;
  if (!message.has_flag(mojo::kMessageExpectsResponse))
    return ValidationError::kMessageHeaderInvalidFlags;
  ValidationError error =
      ClaimVersionedStruct(context, kParams, kRequestVersions);
  if (error != ValidationError::kNone)
    return error;
  return ValidateString(context, kParams + 8);
}

// Does not test the reply flag; ValidateCheckGrammarResponse does that itself before calling this.
ValidationError ValidateResponseParams(const Message& message,
                                       ValidationContext* context) {
  if (message.name() != KestrelGrammarChecker::kCheckGrammarMethod)
    return ValidationError::kMessageHeaderUnknownMethod;
  ValidationError error =
      ClaimVersionedStruct(context, kParams, kResponseVersions);
  if (error != ValidationError::kNone)
    return error;
  return ValidatePointerArray(context, kParams + 16, ValidateIssue);
}

// Reads a checked pointer field.
size_t Follow(const Message& message, size_t field) {
  // A pointer is stored as the distance from its own field, so the value 8 in the field at 32
  // leads to 40. A null pointer would lead back to the field, hence the need for a checked one.
  return field +
         static_cast<size_t>(ReadScalar<uint64_t>(message.data(), field));
}

// The element count is 4 bytes into the array and the characters start at 8. FromUTF8 gives a null
// string for malformed bytes, which becomes nullopt here, so an empty text stays distinct from a
// failed one.
std::optional<String> ReadString(const Message& message, size_t field) {
  size_t array = Follow(message, field);
  uint32_t length = ReadScalar<uint32_t>(message.data(), array + 4);
  String text = String::FromUTF8(std::string_view(
      reinterpret_cast<const char*>(message.data()) + array + 8, length));
  if (text.IsNull())
    return std::nullopt;
  return text;
}

// Runs the reply callback once with the deserialized reply.
class CheckGrammarForwardToCallback final : public mojo::MessageReceiver {
 public:
  explicit CheckGrammarForwardToCallback(
      KestrelGrammarChecker::CheckGrammarCallback callback)
      : callback_(std::move(callback)) {}

  bool Accept(Message* message) override {
    std::optional<internal::CheckGrammarResponse> response =
        internal::DeserializeCheckGrammarResponse(*message);
    // On false the callback has not been run; it is destroyed along with this responder.
    if (!response)
      return false;
    // Running consumes the callback, so another Accept on this object would find it null and skip
    // the call.
    if (callback_)
      std::move(callback_).Run(response->ok, std::move(response->issues));
    return true;
  }

 private:
  KestrelGrammarChecker::CheckGrammarCallback callback_;
};

}  // namespace

const mojo::InterfaceInfo KestrelGrammarChecker::kInfo = {
    KestrelGrammarChecker::Name_, &ValidateRequestParams,
    &ValidateResponseParams};

// The request is serialized with id 0, and AcceptWithResponder assigns the id that pairs it with
// its reply. The responder owns the callback from here on. `client_` is not owned and has to be
// alive at each call.
void KestrelGrammarChecker::Proxy_::CheckGrammar(
    const String& text,
    CheckGrammarCallback callback) {
  Message message = internal::SerializeCheckGrammarRequest(text);
  client_->AcceptWithResponder(
      &message,
      std::make_unique<CheckGrammarForwardToCallback>(std::move(callback)));
}

bool KestrelGrammarChecker::Stub_::Accept(Message* message) {
  std::optional<String> text =
      internal::DeserializeCheckGrammarRequest(*message);
  if (!text)
    return false;
  // The implementation may answer long after this call, when the client could be gone. A stub
  // without a client gets a null weak pointer, and its replies are dropped.
  base::WeakPtr<mojo::InterfaceEndpointClient> client =
      client_ ? client_->GetWeakPtr() : nullptr;
  // Kept by value because the callback can outlive `message`.
  uint64_t request_id = message->request_id();
  impl_->CheckGrammar(
      *text,
      base::BindOnce(
          [](base::WeakPtr<mojo::InterfaceEndpointClient> client,
             uint64_t request_id, bool ok, Vector<GrammarIssuePtr> issues) {
            if (!client)
              return;
            Message reply =
                internal::SerializeCheckGrammarResponse(request_id, ok, issues);
            client->Accept(&reply);
          },
          client, request_id));
  // True means the request was readable and was handed over, not that a reply has been sent.
  return true;
}

namespace internal {

Message SerializeCheckGrammarRequest(const String& text) {
  Message message(KestrelGrammarChecker::kCheckGrammarMethod,
                  mojo::kMessageExpectsResponse, 0);
  mojo::internal::Buffer* buffer = message.payload_buffer();
  size_t params = buffer->AllocateStruct(kRequestSize, 0);
  WriteString(buffer, params + 8, text);
  return message;
}

// Writes each object after the one that points to it. With one issue and one suggestion the
// parameters are at 24, the issue array at 48, the issue at 64, its suggestion array at 88 and the
// string at 104. Positions are kept as offsets and data() is asked again for each write, so no raw
// pointer is held across an allocation.
Message SerializeCheckGrammarResponse(uint64_t request_id,
                                      bool ok,
                                      const Vector<GrammarIssuePtr>& issues) {
  Message message(KestrelGrammarChecker::kCheckGrammarMethod,
                  mojo::kMessageIsResponse, request_id);
  mojo::internal::Buffer* buffer = message.payload_buffer();
  size_t params = buffer->AllocateStruct(kResponseSize, 0);
  mojo::internal::WriteBool(buffer->data(), params + 8, 0, ok);
  size_t array = buffer->Allocate(8 + 8 * issues.size());
  // An array header stores its size in bytes, header included, and then its element count: one
  // issue gives 16 and 1. An empty list still gets an 8-byte array, because the validator refuses
  // a null pointer.
  WriteScalar<uint32_t>(buffer->data(), array,
                        static_cast<uint32_t>(8 + 8 * issues.size()));
  WriteScalar<uint32_t>(buffer->data(), array + 4,
                        static_cast<uint32_t>(issues.size()));
  mojo::internal::EncodePointer(buffer, params + 16, array);
  for (size_t i = 0; i < issues.size(); ++i) {
    // Entries must be non-null, as each is dereferenced here.
    const GrammarIssue& issue = *issues[i];
    size_t entry = buffer->AllocateStruct(kIssueSize, 0);
    mojo::internal::EncodePointer(buffer, array + 8 + 8 * i, entry);
    WriteScalar<int32_t>(buffer->data(), entry + 8, issue.offset);
    WriteScalar<int32_t>(buffer->data(), entry + 12, issue.length);
    size_t strings = buffer->Allocate(8 + 8 * issue.suggestions.size());
    WriteScalar<uint32_t>(
        buffer->data(), strings,
        static_cast<uint32_t>(8 + 8 * issue.suggestions.size()));
    WriteScalar<uint32_t>(buffer->data(), strings + 4,
                          static_cast<uint32_t>(issue.suggestions.size()));
    mojo::internal::EncodePointer(buffer, entry + 16, strings);
    for (size_t j = 0; j < issue.suggestions.size(); ++j)
      WriteString(buffer, strings + 8 + 8 * j, issue.suggestions[j]);
  }
  return message;
}

namespace {

// Claims the header before the parameters, for the two whole-message checks below.
ValidationError ValidateHeader(const Message& message,
                               ValidationContext* context) {
  StructHeader header;
  ValidationError error = context->ClaimStruct(0, &header);
  if (error != ValidationError::kNone)
    return error;
  if (header.num_bytes != mojo::kMessageHeaderSize || header.version != 0)
    return ValidationError::kUnexpectedStructHeader;
  return ValidationError::kNone;
}

}  // namespace

// The request id is not examined, so a freshly serialized request with id 0 passes.
ValidationError ValidateCheckGrammarRequest(const Message& message) {
  ValidationContext context(message.data(), message.size());
  ValidationError error = ValidateHeader(message, &context);
  return error != ValidationError::kNone
             ? error
             : ValidateRequestParams(message, &context);
}

ValidationError ValidateCheckGrammarResponse(const Message& message) {
  ValidationContext context(message.data(), message.size());
  ValidationError error = ValidateHeader(message, &context);
  if (error != ValidationError::kNone)
    return error;
  if (!message.has_flag(mojo::kMessageIsResponse))
    return ValidationError::kMessageHeaderInvalidFlags;
  return ValidateResponseParams(message, &context);
}

std::optional<String> DeserializeCheckGrammarRequest(const Message& message) {
  return ReadString(message, kParams + 8);
}

std::optional<CheckGrammarResponse> DeserializeCheckGrammarResponse(
    const Message& message) {
  CheckGrammarResponse response;
  response.ok = mojo::internal::ReadBool(message.data(), kParams + 8, 0);
  size_t array = Follow(message, kParams + 16);
  uint32_t count = ReadScalar<uint32_t>(message.data(), array + 4);
  // The count comes from the message; the reserve relies on validation having claimed an array of
  // that many pointers.
  response.issues.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = Follow(message, array + 8 + 8 * i);
    auto issue = std::make_unique<GrammarIssue>();
    issue->offset = ReadScalar<int32_t>(message.data(), entry + 8);
    issue->length = ReadScalar<int32_t>(message.data(), entry + 12);
    size_t strings = Follow(message, entry + 16);
    uint32_t suggestions = ReadScalar<uint32_t>(message.data(), strings + 4);
    issue->suggestions.reserve(suggestions);
    for (uint32_t j = 0; j < suggestions; ++j) {
      // One malformed suggestion discards the whole reply, including the issues already read.
      std::optional<String> text = ReadString(message, strings + 8 + 8 * j);
      if (!text)
        return std::nullopt;
      issue->suggestions.push_back(std::move(*text));
    }
    response.issues.push_back(std::move(issue));
  }
  return response;
}

}  // namespace internal

}  // namespace blink::mojom
