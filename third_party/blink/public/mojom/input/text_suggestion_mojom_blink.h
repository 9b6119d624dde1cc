#ifndef THIRD_PARTY_BLINK_PUBLIC_MOJOM_INPUT_TEXT_SUGGESTION_MOJOM_BLINK_H_
#define THIRD_PARTY_BLINK_PUBLIC_MOJOM_INPUT_TEXT_SUGGESTION_MOJOM_BLINK_H_

#include <cstdint>
#include <optional>

#include "mojo/public/cpp/bindings/interface_endpoint_client.h"
#include "mojo/public/cpp/bindings/message.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"
#include "third_party/blink/renderer/platform/wtf/vector.h"

// Bindings of text_suggestion.mojom, written by hand in the layout the
// generator gives them.
namespace blink::mojom {

// One entry of a spelling or grammar suggestion menu.
struct SpellCheckSuggestion {
  String suggestion;
  bool is_grammar_issue = false;
};

// One entry of a text suggestion marker's menu.
struct TextSuggestion {
  int32_t marker_tag = 0;
  int32_t suggestion_index = 0;
  String suggestion;
};

class TextSuggestionHost {
 public:
  static constexpr char Name_[] = "blink.mojom.TextSuggestionHost";
  static constexpr uint32_t kStartSuggestionMenuTimerMethod = 0;
  static constexpr uint32_t kShowSpellCheckSuggestionMenuMethod = 1;
  static constexpr uint32_t kShowTextSuggestionMenuMethod = 2;
  static constexpr uint32_t kShowGrammarReviewMenuMethod = 3;
  static const mojo::InterfaceInfo kInfo;

  class Proxy_;

  virtual ~TextSuggestionHost() = default;
  virtual void StartSuggestionMenuTimer() = 0;
  virtual void ShowSpellCheckSuggestionMenu(
      double caret_x,
      double caret_y,
      const String& marked_text,
      const Vector<SpellCheckSuggestion>& suggestions) = 0;
  virtual void ShowTextSuggestionMenu(
      double caret_x,
      double caret_y,
      const String& marked_text,
      const Vector<TextSuggestion>& suggestions) = 0;
  virtual void ShowGrammarReviewMenu(double x,
                                     double y,
                                     const String& text,
                                     const String& corrected_text) = 0;
};

class TextSuggestionHost::Proxy_ final : public TextSuggestionHost {
 public:
  explicit Proxy_(mojo::InterfaceEndpointClient* client) : client_(client) {}
  void StartSuggestionMenuTimer() override;
  void ShowSpellCheckSuggestionMenu(
      double caret_x,
      double caret_y,
      const String& marked_text,
      const Vector<SpellCheckSuggestion>& suggestions) override;
  void ShowTextSuggestionMenu(
      double caret_x,
      double caret_y,
      const String& marked_text,
      const Vector<TextSuggestion>& suggestions) override;
  void ShowGrammarReviewMenu(double x,
                             double y,
                             const String& text,
                             const String& corrected_text) override;

 private:
  mojo::InterfaceEndpointClient* const client_;
};

class TextSuggestionBackend {
 public:
  static constexpr char Name_[] = "blink.mojom.TextSuggestionBackend";
  static constexpr uint32_t kApplySpellCheckSuggestionMethod = 0;
  static constexpr uint32_t kApplyTextSuggestionMethod = 1;
  static constexpr uint32_t kDeleteActiveSuggestionRangeMethod = 2;
  static constexpr uint32_t kOnNewWordAddedToDictionaryMethod = 3;
  static constexpr uint32_t kOnSuggestionMenuClosedMethod = 4;
  static constexpr uint32_t kSuggestionMenuTimeoutCallbackMethod = 5;
  static constexpr uint32_t kStartGrammarReviewMethod = 6;
  static constexpr uint32_t kIgnoreGrammarSuggestionMethod = 7;
  static const mojo::InterfaceInfo kInfo;

  class Stub_;

  virtual ~TextSuggestionBackend() = default;
  virtual void ApplySpellCheckSuggestion(const String& suggestion) = 0;
  virtual void ApplyTextSuggestion(int32_t marker_tag,
                                   int32_t suggestion_index) = 0;
  virtual void DeleteActiveSuggestionRange() = 0;
  virtual void OnNewWordAddedToDictionary(const String& word) = 0;
  virtual void OnSuggestionMenuClosed() = 0;
  virtual void SuggestionMenuTimeoutCallback(
      int32_t max_number_of_suggestions) = 0;
  virtual void StartGrammarReview() = 0;
  virtual void IgnoreGrammarSuggestion() = 0;
};

// Dispatches checked requests 0 to 7; any other number is not handled.
class TextSuggestionBackend::Stub_ final : public mojo::MessageReceiver {
 public:
  explicit Stub_(TextSuggestionBackend* impl) : impl_(impl) {}
  void set_client(mojo::InterfaceEndpointClient* client) {}
  bool Accept(mojo::Message* message) override;

 private:
  TextSuggestionBackend* const impl_;
};

namespace internal {

// A backend request with no parameters (8-byte struct), a string (16
// bytes) or one or two int32 (16 bytes), as the browser sends it.
mojo::Message SerializeBackendRequest(uint32_t method);
mojo::Message SerializeBackendRequest(uint32_t method, const String& text);
mojo::Message SerializeBackendRequest(uint32_t method,
                                      int32_t first,
                                      int32_t second = 0);

// Wire forms. StartSuggestionMenuTimer: an 8-byte struct. The spell-check
// menu: 40 bytes (caret_x, caret_y, marked_text, suggestions), each
// suggestion a 24-byte struct (string, is_grammar_issue in bit 0 of byte
// 16). The text suggestion menu: the same 40 bytes, each entry a 24-byte
// struct (marker_tag, suggestion_index, string). The grammar review menu:
// 40 bytes (x, y, text, corrected_text).
mojo::Message SerializeStartSuggestionMenuTimer();
mojo::Message SerializeShowSpellCheckSuggestionMenu(
    double caret_x,
    double caret_y,
    const String& marked_text,
    const Vector<SpellCheckSuggestion>& suggestions);
mojo::Message SerializeShowTextSuggestionMenu(
    double caret_x,
    double caret_y,
    const String& marked_text,
    const Vector<TextSuggestion>& suggestions);
mojo::Message SerializeShowGrammarReviewMenu(double x,
                                             double y,
                                             const String& text,
                                             const String& corrected_text);

struct SpellCheckSuggestionMenu {
  double caret_x = 0;
  double caret_y = 0;
  String marked_text;
  Vector<SpellCheckSuggestion> suggestions;
};
struct TextSuggestionMenu {
  double caret_x = 0;
  double caret_y = 0;
  String marked_text;
  Vector<TextSuggestion> suggestions;
};
struct GrammarReviewMenu {
  double x = 0;
  double y = 0;
  String text;
  String corrected_text;
};
// Read checked messages; nullopt when a string is not UTF-8.
std::optional<SpellCheckSuggestionMenu> DeserializeShowSpellCheckSuggestionMenu(
    const mojo::Message& message);
std::optional<TextSuggestionMenu> DeserializeShowTextSuggestionMenu(
    const mojo::Message& message);
std::optional<GrammarReviewMenu> DeserializeShowGrammarReviewMenu(
    const mojo::Message& message);

}  // namespace internal

}  // namespace blink::mojom

#endif  // THIRD_PARTY_BLINK_PUBLIC_MOJOM_INPUT_TEXT_SUGGESTION_MOJOM_BLINK_H_
