/*
 * Finds listed words in a text and reports where they are. Check does the scan, and both the
 * synchronous CheckSpelling and the callback-based RequestCheckingOfText rest on it. Locations and
 * lengths count UTF-16 units of the text passed in.
 */
#include "third_party/blink/renderer/core/editing/spellcheck/text_check_client.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"

namespace blink {

namespace {

bool IsWordUnit(char16_t c) {
  // Digits, spaces and hyphens are not word units, so "ab1cd" is looked up as "ab" and "cd".
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\'' ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000);
}

}  // namespace

WordListTextCheckClient::WordListTextCheckClient() = default;
WordListTextCheckClient::~WordListTextCheckClient() = default;

Vector<TextCheckingResult> WordListTextCheckClient::Check(
    const String& text) const {
  Vector<TextCheckingResult> results;
  if (words_.empty())
    return results;
  std::u16string_view chars = text.View();
  size_t i = 0;
  while (i < chars.size()) {
    if (!IsWordUnit(chars[i])) {
      ++i;
      continue;
    }
    size_t begin = i;
    while (i < chars.size() && IsWordUnit(chars[i]))
      ++i;
    // The whole run must equal a listed word, case included. With "teh" listed, "a teh" has a run
    // from 2 to 5 and yields location 2, length 3, while "Teh" yields nothing.
    if (words_.count(std::u16string(chars.substr(begin, i - begin)))) {
      results.push_back({static_cast<int>(begin), static_cast<int>(i - begin)});
    }
  }
  return results;
}

void WordListTextCheckClient::CheckSpelling(const String& text,
                                            size_t& misspelling_offset,
                                            size_t& misspelling_length,
                                            Vector<String>* suggestions) const {
  // Zeroed first, so that the early return leaves length 0 for "nothing found".
  misspelling_offset = 0;
  misspelling_length = 0;
  Vector<TextCheckingResult> results = Check(text);
  if (results.empty())
    return;
  // Check scans from left to right, so its first result is the earliest one in the text.
  misspelling_offset = static_cast<size_t>(results.front().location);
  misspelling_length = static_cast<size_t>(results.front().length);
  if (!suggestions)
    return;
  auto it = suggestions_.find(std::u16string(
      text.View().substr(misspelling_offset, misspelling_length)));
  if (it == suggestions_.end())
    return;
  // Suggestions are appended; what the caller's vector already held stays.
  for (const std::u16string& suggestion : it->second)
    suggestions->push_back(String(suggestion));
}

void WordListTextCheckClient::RequestCheckingOfText(const String& text,
                                                    Callback callback) {
  ++request_count_;
  // Computed before any delay, so a word list set while the answer is pending doesn't alter it.
  Vector<TextCheckingResult> results = Check(text);
  if (latency_.is_zero()) {
    std::move(callback).Run(std::move(results));
    return;
  }
  // If the client is destroyed before the delay is over, the callback is dropped without being
  // run.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<WordListTextCheckClient> self, Callback callback,
             Vector<TextCheckingResult> results) {
            if (self)
              std::move(callback).Run(std::move(results));
          },
          weak_factory_.GetWeakPtr(), std::move(callback), std::move(results)),
      latency_);
}

}  // namespace blink
