#ifndef URL_URL_PARSE_INTERNAL_H_
#define URL_URL_PARSE_INTERNAL_H_

// The URL parser that GURL and url::Origin share. Not for use outside
// //url: callers go through GURL.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace url::internal {

// A part of a canonical spec. `len` is kNone when the part is absent; an
// empty part that is present (the query of "http://a/?") has length 0.
inline constexpr size_t kNone = std::string_view::npos;

struct Component {
  size_t begin = 0;
  size_t len = kNone;

  bool is_valid() const { return len != kNone; }
  bool is_nonempty() const { return is_valid() && len > 0; }
  size_t end() const { return begin + (is_valid() ? len : 0); }
};

// Where each part sits in a canonical spec.
struct Parsed {
  Component scheme;
  Component username;
  Component password;
  Component host;
  Component port;
  Component path;
  Component query;
  Component ref;
};

// A URL being parsed, its parts already canonical.
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  // Present for every standard scheme (empty for "file:///x").
  std::optional<std::string> host;
  // Absent when the URL names none or names the scheme's default.
  std::optional<int> port;
  // A path URL ("data:", "about:", ...) keeps its path as one string.
  bool opaque_path = false;
  std::string opaque;
  // The segments of a standard URL's path: "/a/b" is {"a", "b"}.
  std::vector<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// Parses `input`: an absolute URL, or, when `base` is given, a reference
// relative to it. Leading and trailing C0 controls and spaces are dropped,
// tabs and newlines anywhere. nullopt when the text names no valid URL.
std::optional<UrlRecord> ParseUrl(std::string_view input,
                                  const UrlRecord* base);

// Writes the canonical spec of `url` and where each part of it is.
void Serialize(const UrlRecord& url, std::string* spec, Parsed* parsed);

// The record of a spec that Serialize wrote.
UrlRecord RecordFromCanonical(std::string_view spec, const Parsed& parsed);

// The canonical host for `text` (percent-escapes decoded, ASCII lower
// case, IP literals in their canonical form), or nullopt.
std::optional<std::string> CanonicalizeHost(std::string_view text);

enum class EncodeSet {
  kC0Control,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo,
};

// Appends `text` to `out`, percent-escaping what `set` escapes and every
// non-ASCII character (as UTF-8; invalid UTF-8 becomes U+FFFD).
void AppendEscaped(std::string_view text, EncodeSet set, std::string* out);

}  // namespace url::internal

#endif  // URL_URL_PARSE_INTERNAL_H_
