/*
 * Turns corpus text into a list of CorpusCase values, one line at a time. ParseCorpus() takes a
 * line off the front of the text, lets an "@base" line change the base that later cases copy, and
 * splits a case line at its first tab into a URL and a note. The URL and the stated spec go
 * through Unescape(), while a stated origin is stored as written. The first bad line ends the
 * parse.
 */
#include "url/test/url_corpus.h"

#include <string>

#include "base/strings/string_util.h"

namespace url::test {

namespace {

// A backslash without an 'x' after it is kept as it is, but "\x" must have two hex digits. One
// escape gives one raw byte, so "\xC3\xA9" becomes the two bytes C3 A9.
bool Unescape(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'x') {
      if (i + 3 >= text.size() || !base::IsHexDigit(text[i + 2]) ||
          !base::IsHexDigit(text[i + 3])) {
        return false;
      }
      out->push_back(static_cast<char>(base::HexDigitToInt(text[i + 2]) * 16 +
                                       base::HexDigitToInt(text[i + 3])));
      i += 3;
    } else {
      out->push_back(text[i]);
    }
  }
  return true;
}

bool ConsumePrefix(std::string_view* text, std::string_view prefix) {
  if (text->substr(0, prefix.size()) != prefix)
    return false;
  text->remove_prefix(prefix.size());
  return true;
}

// "<expected> -- <reason>": *expected is the part before " -- ".
bool SplitReason(std::string_view text, std::string_view* expected) {
  // The first " -- " splits the text, so the reason may hold another one but the expected value
  // cannot. Neither side may be empty.
  const size_t dashes = text.find(" -- ");
  if (dashes == std::string_view::npos || dashes == 0 ||
      dashes + 4 >= text.size()) {
    return false;
  }
  *expected = text.substr(0, dashes);
  return true;
}

}  // namespace

bool ParseCorpus(std::string_view text,
                 std::vector<CorpusCase>* cases,
                 std::string* error) {
  cases->clear();
  std::optional<std::string> base;
  int line_number = 0;
  while (!text.empty()) {
    // Counted before a line can be skipped, so numbers match the lines of the file.
    ++line_number;
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size()
                                                         : newline + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    const auto fail = [&](std::string_view what) {
      *error = "line " + std::to_string(line_number) + ": " + std::string(what);
      return false;
    };
    // This runs before escapes are undone, so a URL that begins with '#' is written with "\x23" to
    // count as a case.
    if (line.empty() || line[0] == '#')
      continue;
    if (line == "@base") {
      base.reset();
      continue;
    }
    if (ConsumePrefix(&line, "@base ")) {
      std::string value;
      if (!Unescape(line, &value))
        return fail("bad escape");
      base = std::move(value);
      continue;
    }

    CorpusCase c;
    c.line = line_number;
    c.base = base;
    const size_t tab = line.find('\t');
    if (!Unescape(line.substr(0, tab), &c.input))
      return fail("bad escape");
    if (tab != std::string_view::npos) {
      std::string_view note = line.substr(tab + 1);
      if (!ConsumePrefix(&note, "# "))
        return fail("a note starts with \"# \"");
      std::string_view expected;
      if (ConsumePrefix(&note, "differs: ")) {
        if (!SplitReason(note, &expected))
          return fail("differs: needs \"<spec> -- <reason>\"");
        c.differs = true;
        const size_t origin = expected.find(" origin ");
        if (origin != std::string_view::npos) {
          c.expected_origin = std::string(expected.substr(origin + 8));
          expected = expected.substr(0, origin);
        }
        if (expected == "INVALID")
          c.expected_invalid = true;
        else if (!Unescape(expected, &c.expected_spec))
          return fail("bad escape");
      } else if (ConsumePrefix(&note, "origin differs: ")) {
        if (!SplitReason(note, &expected))
          return fail("origin differs: needs \"<origin> -- <reason>\"");
        c.expected_origin = std::string(expected);
      }
    }
    cases->push_back(std::move(c));
  }
  return true;
}

}  // namespace url::test
