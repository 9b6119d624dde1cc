// Prints, for each case of a URL corpus (see url_corpus.h), one line of
// JSON with what GURL and url::Origin make of it, for
// url_oracle_test.mjs to compare with the WHATWG parser of Node.js:
//
//   url_corpus_dump <corpus file>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "url/gurl.h"
#include "url/origin.h"
#include "url/test/url_corpus.h"

namespace {

// Gives two lower-case digits a byte, so input that is not valid UTF-8 still reaches the reader
// byte for byte.
std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xC3 would be negative and index outside the table.
    const unsigned char b = static_cast<unsigned char>(c);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

std::string Json(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b < 0x20 || b >= 0x7F) {
      // An escape takes six characters and the terminating NUL.
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", b);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

const char* Bool(bool value) {
  return value ? "true" : "false";
}

// Compares by opacity and serialised text, so two opaque origins with the same text count as
// equal.
bool SameOrigin(const url::Origin& a, const url::Origin& b) {
  return a.opaque() == b.opaque() && a.Serialize() == b.Serialize();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: url_corpus_dump <corpus file>\n";
    return 2;
  }
  // Binary mode keeps line ends as they are in the file; ParseCorpus() drops a '\r' itself.
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  std::stringstream contents;
  contents << file.rdbuf();
  std::vector<url::test::CorpusCase> cases;
  std::string error;
  if (!url::test::ParseCorpus(contents.str(), &cases, &error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 2;
  }

  for (const url::test::CorpusCase& c : cases) {
    // An "@base" line makes the input a reference, which has to be resolved before it is a URL.
    const GURL url = c.base ? GURL(*c.base).Resolve(c.input) : GURL(c.input);
    const url::Origin origin = url::Origin::Create(url);
    // The text form of Create() must agree with the GURL form, and a
    // canonical spec must come back unchanged and with the same origin.
    bool origin_consistent = true;
    // With a base, the input alone does not name the URL, so there is no text form to compare and
    // the flag stays true.
    if (!c.base)
      origin_consistent = SameOrigin(origin, url::Origin::Create(c.input));
    // Stays true for an invalid URL, which has no canonical spec to parse again.
    bool reparses = true;
    if (url.is_valid()) {
      const GURL again(url.spec());
      reparses = again.is_valid() && again.spec() == url.spec() &&
                 SameOrigin(url::Origin::Create(again), origin);
    }

    std::string line = "{\"line\":" + std::to_string(c.line);
    line += ",\"input_hex\":" + Json(Hex(c.input));
    // Optional keys are left out rather than written empty: a reader tells "no base" from an empty
    // base by whether the key is there.
    if (c.base)
      line += ",\"base_hex\":" + Json(Hex(*c.base));
    line += ",\"differs\":" + std::string(Bool(c.differs));
    if (c.differs) {
      line += ",\"expected_invalid\":" + std::string(Bool(c.expected_invalid));
      line += ",\"expected_spec\":" + Json(c.expected_spec);
    }
    if (c.expected_origin)
      line += ",\"expected_origin\":" + Json(*c.expected_origin);
    line += ",\"valid\":" + std::string(Bool(url.is_valid()));
    line += ",\"spec\":" + Json(url.spec());
    line += ",\"scheme\":" + Json(url.scheme());
    line += ",\"username\":" + Json(url.username());
    line += ",\"password\":" + Json(url.password());
    line += ",\"host\":" + Json(url.host());
    line += ",\"port\":" + Json(url.port());
    line += ",\"path\":" + Json(url.path());
    line += ",\"query\":" + Json(url.query());
    line += ",\"ref\":" + Json(url.ref());
    line += ",\"origin\":" + Json(origin.Serialize());
    line += ",\"origin_consistent\":" + std::string(Bool(origin_consistent));
    line += ",\"reparses\":" + std::string(Bool(reparses));
    line += "}\n";
    std::cout << line;
  }
  return 0;
}
