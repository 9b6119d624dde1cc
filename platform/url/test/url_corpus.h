#ifndef URL_TEST_URL_CORPUS_H_
#define URL_TEST_URL_CORPUS_H_

// The URL corpus that the tests compare against the WHATWG parser of
// Node.js (test/oracle_corpus.txt). One case a line:
//
//   <url>
//   <url><TAB># differs: <engine spec or INVALID>[ origin <origin>] -- why
//   <url><TAB># origin differs: <origin> -- why
//   <url><TAB># any other note
//
// "differs" states what the engine gives where it parts from the WHATWG
// parser on purpose; "origin" there is the serialised origin when that
// differs too. "@base <url>" makes the lines that follow references
// resolved against <url>; "@base" alone ends that. Lines starting with '#'
// and empty lines are skipped. In a <url>, "\xHH" stands for the byte HH
// (tabs, newlines, controls, a trailing space).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace url::test {

struct CorpusCase {
  int line = 0;
  std::string input;
  std::optional<std::string> base;
  // Set by "differs": what the engine gives instead of the WHATWG result.
  bool differs = false;
  bool expected_invalid = false;
  std::string expected_spec;
  // Set by "differs ... origin" and by "origin differs".
  std::optional<std::string> expected_origin;
};

// false, with the line and what is wrong with it in *error, when `text` is
// not a corpus.
bool ParseCorpus(std::string_view text,
                 std::vector<CorpusCase>* cases,
                 std::string* error);

}  // namespace url::test

#endif  // URL_TEST_URL_CORPUS_H_
