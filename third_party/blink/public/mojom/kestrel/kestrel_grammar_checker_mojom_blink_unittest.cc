/*
 * Pins the wire format of the grammar checker messages and the refusal of malformed requests. The
 * golden tests compare serialized bytes with literal ones, so a layout change that still
 * round-trips fails here. The last test sends altered requests through a real message pipe to a
 * fake checker and looks at three results: the error reported, the texts the checker received and
 * whether the pipe is still open.
 */
#include "third_party/blink/public/mojom/kestrel/kestrel_grammar_checker_mojom_blink.h"

#include <vector>

#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "platform/browser/grammar/fake_grammar_checker.h"

namespace blink::mojom {
namespace {

using mojo::internal::ValidationError;

std::vector<uint8_t> Bytes(const mojo::Message& message) {
  return std::vector<uint8_t>(message.data(), message.data() + message.size());
}

TEST(KestrelGrammarCheckerWireTest, RequestGoldenBytes) {
  const std::vector<uint8_t> expected = {
      // Header: 24 bytes, version 0, method 0, expects a reply, id 0.
      24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      // Parameters: 16 bytes, version 0, `text` 8 bytes on.
      16, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0,
      // "Hi": 10 bytes, 2 elements, padded to 8.
      10, 0, 0, 0, 2, 0, 0, 0, 'H', 'i', 0, 0, 0, 0, 0, 0};
  // The id stays 0 because nothing has sent the message yet, and the validator accepts that.
  mojo::Message message = internal::SerializeCheckGrammarRequest(u"Hi");
  EXPECT_EQ(Bytes(message), expected);
  EXPECT_EQ(internal::ValidateCheckGrammarRequest(message),
            ValidationError::kNone);
}

TEST(KestrelGrammarCheckerWireTest, ReplyGoldenBytes) {
  Vector<GrammarIssuePtr> issues;
  auto issue = std::make_unique<GrammarIssue>();
  issue->offset = 4;
  // A negative length shows that the field is signed on the wire and that validation leaves its
  // value alone.
  issue->length = -1;
  issue->suggestions.push_back(u"ok");
  issues.push_back(std::move(issue));
  const std::vector<uint8_t> expected = {
      // Header: method 0, a reply, request id 7.
      24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0,
      // Parameters: 24 bytes; `ok` in bit 0; `issues` 8 bytes on.
      24, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0,
      // The issue array: 16 bytes, 1 element, pointing 8 bytes on.
      16, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0,
      // The issue: 24 bytes; offset 4, length -1, suggestions 8 bytes on.
      24, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0,
      0, 0, 0, 0,
      // The suggestion array and its string "ok".
      16, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0,
      'o', 'k', 0, 0, 0, 0, 0, 0};
  mojo::Message message =
      internal::SerializeCheckGrammarResponse(7, true, issues);
  EXPECT_EQ(Bytes(message), expected);
  ASSERT_EQ(internal::ValidateCheckGrammarResponse(message),
            ValidationError::kNone);
  std::optional<internal::CheckGrammarResponse> read =
      internal::DeserializeCheckGrammarResponse(message);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->ok);
  ASSERT_EQ(read->issues.size(), 1u);
  EXPECT_EQ(read->issues[0]->offset, 4);
  EXPECT_EQ(read->issues[0]->length, -1);
  EXPECT_EQ(read->issues[0]->suggestions, Vector<String>{u"ok"});
}

TEST(KestrelGrammarCheckerWireTest, LoneSurrogateTravelsAsReplacement) {
  // 0xD800 is followed by 'b' and 0xDC00 by the terminator, so neither forms a pair. The final 0
  // ends the string for the conversion from a pointer.
  const char16_t text[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  mojo::Message message = internal::SerializeCheckGrammarRequest(text);
  std::optional<String> read =
      internal::DeserializeCheckGrammarRequest(message);
  ASSERT_TRUE(read);
  // Each lone surrogate comes back as one code unit, so 'b' is still at index 2.
  EXPECT_EQ(*read, String(u"a\uFFFDb\uFFFD"));
}

// Collects validation reports while it is alive. It registers itself globally and its destructor
// clears the slot, so two observers must not overlap.
class Observer : public mojo::internal::ValidationErrorObserver {
 public:
  Observer() { mojo::internal::SetValidationErrorObserver(this); }
  ~Observer() override { mojo::internal::SetValidationErrorObserver(nullptr); }
  void OnValidationError(
      const mojo::internal::ValidationErrorReport& report) override {
    reports.push_back(report);
  }
  std::vector<mojo::internal::ValidationErrorReport> reports;
};

// The browser's side checks each request before its checker sees it; a
// refused request closes the pipe.
TEST(KestrelGrammarCheckerWireTest, BrowserRefusesMalformedRequests) {
  base::test::TaskEnvironment env;
  struct Case {
    const char* name;
    void (*mutate)(std::vector<uint8_t>& bytes);
    ValidationError error;
    uint32_t method;
  };
  // Offsets in the mutations count from the message start: method at 8, flags at 12, request id at
  // 16, parameter struct at 24, text pointer at 32 and first character at 48. The UTF-8 case
  // leaves the layout valid, so it fails only when the text is read.
  const Case cases[] = {
      {"valid", [](std::vector<uint8_t>&) {}, ValidationError::kNone, 0},
      {"parameters of 24 bytes",
       [](std::vector<uint8_t>& b) {
         // "Hello" makes the message 56 bytes long, so a 24-byte struct at 24 still fits; it is
         // refused because version 0 must have 16 bytes.
         mojo::internal::WriteScalar<uint32_t>(b.data(), 24, 24);
       },
       ValidationError::kUnexpectedStructHeader, 0},
      {"null text",
       [](std::vector<uint8_t>& b) {
         mojo::internal::WriteScalar<uint64_t>(b.data(), 32, 0);
       },
       ValidationError::kUnexpectedNullPointer, 0},
      {"no reply asked",
       [](std::vector<uint8_t>& b) {
         mojo::internal::WriteScalar<uint32_t>(b.data(), 12, 0);
       },
       ValidationError::kMessageHeaderInvalidFlags, 0},
      {"unknown method",
       [](std::vector<uint8_t>& b) {
         mojo::internal::WriteScalar<uint32_t>(b.data(), 8, 5);
       },
       ValidationError::kMessageHeaderUnknownMethod, 5},
      {"no request id",
       [](std::vector<uint8_t>& b) {
         mojo::internal::WriteScalar<uint64_t>(b.data(), 16, 0);
       },
       ValidationError::kMessageHeaderMissingRequestId, 0},
      {"invalid UTF-8", [](std::vector<uint8_t>& b) { b[48] = 0xC0; },
       ValidationError::kDeserializationFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, before any bytes are sent, so the reports belong to this case
    // alone.
    Observer observer;
    kestrel_browser::FakeGrammarChecker checker;
    mojo::MessagePipe pipe;
    checker.Bind(std::move(pipe.handle1));
    mojo::Message message = internal::SerializeCheckGrammarRequest(u"Hello");
    // Serialization leaves the id at 0, which the pipe's receiving side refuses, as the "no
    // request id" case shows. It is set before TakeBytes so that the mutations start from an
    // acceptable message.
    message.set_request_id(1);
    std::vector<uint8_t> bytes = message.TakeBytes();
    c.mutate(bytes);
    ASSERT_TRUE(pipe.handle0.WriteMessage(std::move(bytes)));
    // Delivery happens in tasks, so they have to run before the results are examined.
    env.RunUntilIdle();
    if (c.error == ValidationError::kNone) {
      EXPECT_TRUE(observer.reports.empty());
      EXPECT_EQ(checker.texts().size(), 1u);
      EXPECT_TRUE(pipe.handle0.PeerIsOpen());
      continue;
    }
    ASSERT_EQ(observer.reports.size(), 1u);
    EXPECT_EQ(observer.reports[0].interface_name,
              "blink.mojom.KestrelGrammarChecker");
    EXPECT_EQ(observer.reports[0].method, c.method);
    EXPECT_FALSE(observer.reports[0].is_response);
    EXPECT_EQ(observer.reports[0].error, c.error);
    EXPECT_TRUE(checker.texts().empty());
    // The kept end sees the refusal as its peer closing.
    EXPECT_FALSE(pipe.handle0.PeerIsOpen());
  }
}

}  // namespace
}  // namespace blink::mojom
