#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_TEXT_CHECK_CLIENT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_TEXT_CHECK_CLIENT_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/time/time.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"
#include "third_party/blink/renderer/platform/wtf/vector.h"

namespace blink {

// One misspelled word of a checked text.
struct TextCheckingResult {
  int location = 0;
  int length = 0;
};

// The platform's spell-check service: a list of misspelled words. It
// answers each request with the places of those words (split at anything
// that is not a letter or an apostrophe), after a set latency on the
// thread's runner, or at once inside the request when the latency is
// zero.
class WordListTextCheckClient {
 public:
  using Callback = base::OnceCallback<void(Vector<TextCheckingResult>)>;

  WordListTextCheckClient();
  ~WordListTextCheckClient();

  void SetMisspelledWords(std::set<std::u16string> words) {
    words_ = std::move(words);
  }
  // What CheckSpelling suggests for the misspelled `word`.
  void SetSuggestions(const std::u16string& word,
                      std::vector<std::u16string> suggestions) {
    suggestions_[word] = std::move(suggestions);
  }
  void SetLatency(base::TimeDelta latency) { latency_ = latency; }
  int request_count() const { return request_count_; }

  void RequestCheckingOfText(const String& text, Callback callback);

  // The results for `text`, at once.
  Vector<TextCheckingResult> Check(const String& text) const;
  // The first misspelled word of `text` at once (length 0 when there is
  // none) and, when `suggestions` is given, what is suggested for it.
  void CheckSpelling(const String& text,
                     size_t& misspelling_offset,
                     size_t& misspelling_length,
                     Vector<String>* suggestions) const;

 private:
  std::set<std::u16string> words_;
  std::map<std::u16string, std::vector<std::u16string>> suggestions_;
  base::TimeDelta latency_;
  int request_count_ = 0;
  base::WeakPtrFactory<WordListTextCheckClient> weak_factory_{this};
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_TEXT_CHECK_CLIENT_H_
