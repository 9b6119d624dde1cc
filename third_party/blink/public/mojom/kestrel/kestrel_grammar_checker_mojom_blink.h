#ifndef THIRD_PARTY_BLINK_PUBLIC_MOJOM_KESTREL_KESTREL_GRAMMAR_CHECKER_MOJOM_BLINK_H_
#define THIRD_PARTY_BLINK_PUBLIC_MOJOM_KESTREL_KESTREL_GRAMMAR_CHECKER_MOJOM_BLINK_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"
#include "mojo/public/cpp/bindings/message.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"
#include "third_party/blink/renderer/platform/wtf/vector.h"

// Bindings of kestrel_grammar_checker.mojom, written by hand in the layout
// the generator gives them.
namespace blink::mojom {

// One flagged piece of a checked text, in UTF-16 code units of that text.
struct GrammarIssue {
  int32_t offset = 0;
  int32_t length = 0;
  Vector<String> suggestions;
};
using GrammarIssuePtr = std::unique_ptr<GrammarIssue>;

class KestrelGrammarChecker {
 public:
  static constexpr char Name_[] = "blink.mojom.KestrelGrammarChecker";
  static constexpr uint32_t kCheckGrammarMethod = 0;
  // Registers the interface's checks with the message layer.
  static const mojo::InterfaceInfo kInfo;

  class Proxy_;
  class Stub_;

  using CheckGrammarCallback =
      base::OnceCallback<void(bool ok, Vector<GrammarIssuePtr> issues)>;

  virtual ~KestrelGrammarChecker() = default;
  // Sent text is UTF-8 on the wire; an unpaired surrogate goes as U+FFFD,
  // one code unit for one, so offsets into the text stay aligned.
  virtual void CheckGrammar(const String& text,
                            CheckGrammarCallback callback) = 0;
};

class KestrelGrammarChecker::Proxy_ final : public KestrelGrammarChecker {
 public:
  explicit Proxy_(mojo::InterfaceEndpointClient* client) : client_(client) {}
  void CheckGrammar(const String& text, CheckGrammarCallback callback) override;

 private:
  mojo::InterfaceEndpointClient* const client_;
};

class KestrelGrammarChecker::Stub_ final : public mojo::MessageReceiver {
 public:
  explicit Stub_(KestrelGrammarChecker* impl) : impl_(impl) {}
  void set_client(mojo::InterfaceEndpointClient* client) { client_ = client; }
  bool Accept(mojo::Message* message) override;

 private:
  KestrelGrammarChecker* const impl_;
  mojo::InterfaceEndpointClient* client_ = nullptr;
};

namespace internal {

// The wire forms, for the bindings and whoever checks them byte by byte.
// Request parameters: a 16-byte struct with a pointer to `text`. Reply
// parameters: a 24-byte struct with `ok` in bit 0 of byte 8 and a pointer
// to the issues, each a 24-byte struct (offset, length, suggestions).
mojo::Message SerializeCheckGrammarRequest(const String& text);
mojo::Message SerializeCheckGrammarResponse(
    uint64_t request_id,
    bool ok,
    const Vector<GrammarIssuePtr>& issues);

// Checks a whole message (header included) as the interface does.
mojo::internal::ValidationError ValidateCheckGrammarRequest(
    const mojo::Message& message);
mojo::internal::ValidationError ValidateCheckGrammarResponse(
    const mojo::Message& message);

// Reads checked parameters; nullopt when a string is not UTF-8.
std::optional<String> DeserializeCheckGrammarRequest(
    const mojo::Message& message);
struct CheckGrammarResponse {
  bool ok = false;
  Vector<GrammarIssuePtr> issues;
};
std::optional<CheckGrammarResponse> DeserializeCheckGrammarResponse(
    const mojo::Message& message);

}  // namespace internal

}  // namespace blink::mojom

#endif  // THIRD_PARTY_BLINK_PUBLIC_MOJOM_KESTREL_KESTREL_GRAMMAR_CHECKER_MOJOM_BLINK_H_
