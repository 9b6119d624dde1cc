#ifndef BASE_STRINGS_ESCAPE_H_
#define BASE_STRINGS_ESCAPE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Percent-encodes `text` for use as the name or value in a query string:
// every byte except A-Z a-z 0-9 and "!'()*-._~" becomes "%XX" with upper-case
// hex digits, including each byte of a multi-byte UTF-8 character. A space
// becomes "+" when `use_plus` is true and "%20" otherwise.
std::string EscapeQueryParamValue(std::string_view text, bool use_plus);

class UnescapeRule {
 public:
  // A bit set of the values below.
  using Type = uint32_t;

  enum : Type {
    // Returns the text as it is.
    NONE = 0,

    // Unescapes everything that can be unescaped without changing what the
    // URL means or how it reads; see UnescapeURLComponent(). Any other rule
    // implies this one.
    NORMAL = 1 << 0,

    // Also unescapes spaces.
    SPACES = 1 << 1,

    // Also unescapes '/' and '\\'. Only safe where the text will not be
    // split into path segments again.
    PATH_SEPARATORS = 1 << 2,

    // Also unescapes '#', '%', '&', '+' and '?'. Only safe where the text
    // will not be parsed as a URL again.
    URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS = 1 << 3,

    // Turns a literal '+' in the input into a space, as form-encoded query
    // strings mean it. An escaped "%2B" is not affected.
    REPLACE_PLUS_WITH_SPACE = 1 << 4,
  };
};

// Decodes the "%XX" escapes (hex digits of either case) in `escaped_text`
// under `rules`. A '%' that does not start such an escape, and every byte
// that is not part of one, is copied as it is.
//
// An unescaped URL must still be the same URL and must not be able to pass
// for a different one, so some escapes are always left as they are:
//  - Control characters, 0x00-0x1F and 0x7F, under every rule: they can end
//    or cut the text where it is shown or stored.
//  - Space, unless SPACES: an unescaped space can pad a host name out of
//    view or end the URL where text is split at whitespace.
//  - '#', '%', '&', '+' and '?', unless
//    URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS: unescaped, they would start
//    a fragment, start a new escape, split or reshape a query.
//  - '/' and '\\', unless PATH_SEPARATORS: they would add path segments.
//  - Escaped bytes of 0x80 and above unless, taken together, they form
//    complete and valid UTF-8 (no overlong forms, no surrogates, nothing
//    past U+10FFFF); each complete sequence is decided on its own, and the
//    bytes of a bad one stay escaped.
//  - Characters that can make text read differently from what it is, even
//    as valid UTF-8: the marks and embeddings that change text direction
//    (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), blank filler
//    characters that pass for nothing (U+115F, U+1160, U+3164, U+FFA0) and
//    lock symbols that could pass for a secure connection indicator
//    (U+1F50F, U+1F510, U+1F512, U+1F513).
std::string UnescapeURLComponent(std::string_view escaped_text,
                                 UnescapeRule::Type rules);

}  // namespace base

#endif  // BASE_STRINGS_ESCAPE_H_
