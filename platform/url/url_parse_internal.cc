/*
 * Turns URL text into a UrlRecord, and a record into a canonical spec with the positions of its
 * parts. ParseUrl() strips the input and walks it through a state machine that gathers text in one
 * buffer, escapes it, resolves dot segments and takes missing parts from the base. Host text goes
 * to CanonicalizeHost(), which picks the IPv6, IPv4 or domain form. Serialize() writes the record
 * and notes where each component lies; RecordFromCanonical() cuts such a spec up by those
 * positions without parsing it again. A failed parse gives nullopt, with no partial record.
 */
#include "url/url_parse_internal.h"

#include <cstdint>
#include <string>
#include <utility>

#include "base/strings/string_util.h"
#include "url/url_constants.h"
#include "url/url_util.h"

namespace url::internal {

namespace {

// Lies outside 0 to 255, so no byte equals it as long as bytes are widened through unsigned char.
// A signed char of 0xFF would become -1 and look like the end of the input.
constexpr int kEof = -1;
// An IPv4 number this large is out of range whatever digits follow.
constexpr uint64_t kNumberCap = uint64_t{1} << 40;

bool IsAsciiAlpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(int c) {
  return c >= '0' && c <= '9';
}

// Takes a byte value or kEof. The range is tested first because the cast to char would turn kEof
// into an ordinary byte.
bool IsHexDigit(int c) {
  return c >= 0 && c < 0x80 && base::IsHexDigit(static_cast<char>(c));
}

int HexValue(int c) {
  return base::HexDigitToInt(static_cast<char>(c));
}

char ToAsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToAsciiLower(a[i]) != ToAsciiLower(b[i]))
      return false;
  }
  return true;
}

// Whether `set` escapes the ASCII character `c` (non-ASCII is always
// escaped).
bool ShouldEscape(unsigned char c, EncodeSet set) {
  // '%' is in none of the sets, so escapes already in the input pass through, and escaping a part
  // a second time with the same set changes nothing.
  if (c < 0x20 || c > 0x7E)
    return true;
  if (set == EncodeSet::kC0Control)
    return false;
  // The fragment set does not extend the query set: it has '`' but leaves '#' alone, so "#a#b"
  // keeps its second '#'. It must be settled before the shared test below.
  if (set == EncodeSet::kFragment)
    return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  if (c == ' ' || c == '"' || c == '#' || c == '<' || c == '>')
    return true;
  switch (set) {
    case EncodeSet::kQuery:
      return false;
    case EncodeSet::kSpecialQuery:
      return c == '\'';
    case EncodeSet::kPath:
      return c == '?' || c == '`' || c == '{' || c == '}';
    // The range from '[' to '^' covers '[', '\', ']' and '^'.
    case EncodeSet::kUserinfo:
      return c == '?' || c == '`' || c == '{' || c == '}' || c == '/' ||
             c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
    default:
      return false;
  }
}

void AppendPercentByte(unsigned char byte, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out->push_back('%');
  out->push_back(kHex[byte >> 4]);
  out->push_back(kHex[byte & 0xF]);
}

// The length of the well-formed UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length;
  uint32_t min;
  uint32_t code_point;
  // C0 and C1 could only start overlong two-byte forms, and leads above F4 only values past
  // U+10FFFF, so none of them is accepted.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min = 0x80;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
    code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < length)
    return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80)
      return 0;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  // The lead byte does not rule out every overlong form: E0 80 80 decodes to 0, below the 0x800
  // where three-byte sequences start. Surrogates are refused here as well.
  if (code_point < min || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// Appends the character at text[*i], escaped as `set` wants, and leaves
// *i on its last byte.
void AppendCodePoint(std::string_view text,
                     size_t* i,
                     EncodeSet set,
                     std::string* out) {
  const unsigned char c = static_cast<unsigned char>(text[*i]);
  if (c < 0x80) {
    if (ShouldEscape(c, set))
      AppendPercentByte(c, out);
    else
      out->push_back(static_cast<char>(c));
    return;
  }
  const size_t length = Utf8SequenceLength(text, *i);
  // *i stays on the bad byte, so only that byte is used up and the caller goes on with the next
  // one, which may begin a well-formed character.
  if (length == 0) {
    // U+FFFD REPLACEMENT CHARACTER.
    out->append("%EF%BF%BD");
    return;
  }
  for (size_t k = 0; k < length; ++k)
    AppendPercentByte(static_cast<unsigned char>(text[*i + k]), out);
  *i += length - 1;
}

// The input without leading and trailing C0 controls and spaces, and
// without tabs and newlines.
std::string CleanInput(std::string_view input) {
  size_t begin = 0;
  size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20)
    ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20)
    --end;
  std::string result;
  result.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    const char c = input[i];
    if (c != '\t' && c != '\n' && c != '\r')
      result.push_back(c);
  }
  return result;
}

bool IsWindowsDriveLetter(std::string_view text) {
  return text.size() == 2 && IsAsciiAlpha(text[0]) &&
         (text[1] == ':' || text[1] == '|');
}

bool IsNormalizedWindowsDriveLetter(std::string_view text) {
  return IsWindowsDriveLetter(text) && text[1] == ':';
}

// Whether `text` begins with a drive letter that ends there or at a
// separator: "c:", "c|/x", but not "c:x".
bool StartsWithWindowsDriveLetter(std::string_view text) {
  if (text.size() < 2 || !IsWindowsDriveLetter(text.substr(0, 2)))
    return false;
  if (text.size() == 2)
    return true;
  const char c = text[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool IsSingleDotSegment(std::string_view segment) {
  return segment == "." || EqualsIgnoreCase(segment, "%2e");
}

bool IsDoubleDotSegment(std::string_view segment) {
  return segment == ".." || EqualsIgnoreCase(segment, ".%2e") ||
         EqualsIgnoreCase(segment, "%2e.") ||
         EqualsIgnoreCase(segment, "%2e%2e");
}

void ShortenPath(UrlRecord* url) {
  if (url->scheme == kFileScheme && url->path.size() == 1 &&
      IsNormalizedWindowsDriveLetter(url->path[0])) {
    return;
  }
  if (!url->path.empty())
    url->path.pop_back();
}

// ---------------------------------------------------------------------------
// Hosts.

// A number of an IPv4 address: decimal, octal with a leading 0, or hex
// with 0x. nullopt when `text` is none of these.
std::optional<uint64_t> ParseIPv4Number(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  int radix = 10;
  // The prefix picks the radix: "010" is 8, "0x10" is 16, and "0x" with no digits after it is 0.
  // "08" is refused, since 8 is not an octal digit. A lone "0" stays decimal.
  if (text.size() >= 2 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (radix == 16 && IsHexDigit(c))
      digit = HexValue(c);
    else if (IsAsciiDigit(c) && c - '0' < radix)
      digit = c - '0';
    else
      return std::nullopt;
    // Past the cap the value stops growing but the digits are still checked. Below it, one more
    // step stays under 2^44, so 64 bits cannot overflow however long the text is.
    if (value < kNumberCap)
      value =
          value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
  }
  return value;
}

// Gives at least one part, even for empty text, so callers may use back() without a check. The
// parts point into `text` and must not outlive it.
std::vector<std::string_view> SplitOnDots(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos)
      return parts;
    text.remove_prefix(dot + 1);
  }
}

// Whether the last label of `host` is a number, which makes the host an
// IPv4 address or nothing.
bool EndsInANumber(std::string_view host) {
  std::vector<std::string_view> parts = SplitOnDots(host);
  // One trailing dot is ignored, so "1.2.3.4." still counts as an address.
  if (parts.back().empty()) {
    if (parts.size() == 1)
      return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  // Digits alone are enough, even where ParseIPv4Number() refuses them. "a.08" therefore ends in a
  // number, and CanonicalizeHost() rejects it instead of keeping it as a domain.
  if (!last.empty() &&
      last.find_first_not_of("0123456789") == std::string_view::npos) {
    return true;
  }
  return ParseIPv4Number(last).has_value();
}

std::optional<std::string> ParseIPv4(std::string_view host) {
  std::vector<std::string_view> parts = SplitOnDots(host);
  if (parts.back().empty() && parts.size() > 1)
    parts.pop_back();
  if (parts.size() > 4)
    return std::nullopt;
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    std::optional<uint64_t> number = ParseIPv4Number(part);
    if (!number)
      return std::nullopt;
    numbers.push_back(*number);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255)
      return std::nullopt;
  }
  const size_t count = numbers.size();
  if (numbers.back() >= (uint64_t{1} << (8 * (5 - count))))
    return std::nullopt;
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < count; ++i)
    address += numbers[i] << (8 * (3 - i));
  std::string result;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!result.empty())
      result.push_back('.');
    result += std::to_string((address >> shift) & 0xFF);
  }
  return result;
}

// `text` is what sits between the brackets.
std::optional<std::string> ParseIPv6(std::string_view text) {
  uint16_t address[8] = {};
  int piece_index = 0;
  int compress = -1;
  size_t p = 0;
  const auto at = [&](size_t i) -> int {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : kEof;
  };
  if (at(p) == ':') {
    if (at(p + 1) != ':')
      return std::nullopt;
    p += 2;
    // "::" takes up one piece itself, so it stands for at least one zero piece. `compress` is the
    // index of the piece after it.
    ++piece_index;
    compress = piece_index;
  }
  while (at(p) != kEof) {
    // Keeps the writes to address[] below within its eight pieces.
    if (piece_index == 8)
      return std::nullopt;
    if (at(p) == ':') {
      if (compress != -1)
        return std::nullopt;
      ++p;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    uint32_t value = 0;
    size_t length = 0;
    // At most four digits are read. A fifth is then neither ':' nor the end, and the address is
    // refused.
    while (length < 4 && IsHexDigit(at(p))) {
      value = value * 16 + static_cast<uint32_t>(HexValue(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0)
        return std::nullopt;
      // The digits were read as hex but belong to a decimal number, so they are read again. An
      // IPv4 tail needs two free pieces, hence the limit of 6 on the index.
      p -= length;
      if (piece_index > 6)
        return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != kEof) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (!IsAsciiDigit(at(p)))
          return std::nullopt;
        while (IsAsciiDigit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255)
            return std::nullopt;
          ++p;
        }
        address[piece_index] =
            static_cast<uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4)
          ++piece_index;
      }
      if (numbers_seen != 4)
        return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == kEof)
        return std::nullopt;
    } else if (at(p) != kEof) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    // Moves the pieces after "::" to the end and leaves zeros in the gap. "1::2" is held as 1, 0,
    // 2 with compress 2 and piece_index 3, so one swap puts the 2 into address[7].
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }

  // The first longest run of two or more zero pieces becomes "::".
  int best_start = -1;
  // Starting at 1 keeps a single zero piece from being shortened, and the strict comparison below
  // lets the first of two equal runs win.
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0)
      ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string result = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      // A piece before the run has already written its own ':', so one more makes "::". At the
      // start there is none, and both are needed.
      result += (i == 0) ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    std::string piece;
    uint16_t v = address[i];
    // Runs at least once, so a zero piece outside the chosen run prints "0".
    do {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      v = static_cast<uint16_t>(v >> 4);
    } while (v != 0);
    result += piece;
    if (i != 7)
      result.push_back(':');
  }
  result.push_back(']');
  return result;
}

bool IsForbiddenDomainCharacter(unsigned char c) {
  if (c <= 0x20 || c == 0x7F)
    return true;
  switch (c) {
    case '#':
    case '%':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

std::string PercentDecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs both digits, or the '%' is kept. Decoded text is not looked at again: "%2541" gives
    // "%41", whose '%' CanonicalizeHost() then refuses.
    if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) &&
        IsHexDigit(text[i + 2])) {
      result.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 +
                                         HexValue(text[i + 2])));
      i += 2;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// The parser.

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// Leaves the scheme alone; the caller sets that itself.
void CopyAuthority(const UrlRecord& from, UrlRecord* to) {
  to->username = from.username;
  to->password = from.password;
  to->host = from.host;
  to->port = from.port;
}

}  // namespace

std::optional<std::string> CanonicalizeHost(std::string_view text) {
  if (!text.empty() && text[0] == '[') {
    if (text.size() < 2 || text.back() != ']')
      return std::nullopt;
    return ParseIPv6(text.substr(1, text.size() - 2));
  }
  // Decoding comes before the checks, so an escaped character is judged like a plain one: "%41"
  // becomes 'a', and "%2F" is refused as '/'.
  std::string domain = PercentDecode(text);
  if (domain.empty())
    return std::nullopt;
  for (char& c : domain) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Without IDNA tables a host outside ASCII cannot be made canonical.
    if (byte >= 0x80 || IsForbiddenDomainCharacter(byte))
      return std::nullopt;
    c = ToAsciiLower(c);
  }
  if (EndsInANumber(domain))
    return ParseIPv4(domain);
  return domain;
}

void AppendEscaped(std::string_view text, EncodeSet set, std::string* out) {
  for (size_t i = 0; i < text.size(); ++i)
    AppendCodePoint(text, &i, set, out);
}

std::optional<UrlRecord> ParseUrl(std::string_view raw_input,
                                  const UrlRecord* base) {
  const std::string input = CleanInput(raw_input);
  const std::string_view s = input;
  // Signed, because states step `p` back to read a character again, and at the start of the input
  // that makes it -1.
  const ptrdiff_t n = static_cast<ptrdiff_t>(s.size());
  const auto at = [&](ptrdiff_t i) -> int {
    return (i >= 0 && i < n)
               ? static_cast<unsigned char>(s[static_cast<size_t>(i)])
               : kEof;
  };
  const auto rest = [&](ptrdiff_t i) -> std::string_view {
    return i < n ? s.substr(static_cast<size_t>(i)) : std::string_view();
  };

  UrlRecord url;
  std::string buffer;
  bool special = false;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  State state = State::kSchemeStart;

  // The end of the input is handed to the states as a character, kEof. A state that leaves its
  // character to the next one does --p, which cancels the ++p here.
  for (ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::kSchemeStart:
        if (IsAsciiAlpha(c)) {
          buffer.push_back(ToAsciiLower(static_cast<char>(c)));
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --p;
        }
        break;

      case State::kScheme:
        if (IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '+' || c == '-' ||
            c == '.') {
          buffer.push_back(ToAsciiLower(static_cast<char>(c)));
        } else if (c == ':') {
          url.scheme = std::move(buffer);
          buffer.clear();
          special = IsStandardScheme(url.scheme);
          // The colon is used up here. File URLs have their own states, and a scheme that
          // IsStandardScheme() does not know keeps everything up to '?' or '#' as opaque text,
          // slashes included.
          if (url.scheme == kFileScheme) {
            state = State::kFile;
          } else if (special) {
            state = (base && base->scheme == url.scheme)
                        ? State::kSpecialRelativeOrAuthority
                        : State::kSpecialAuthoritySlashes;
          } else {
            url.opaque_path = true;
            state = State::kOpaquePath;
          }
        } else {
          // The text was no scheme after all, as in "a/b:c". Setting p to -1 makes the ++p restart
          // at the first character, now as a relative reference.
          buffer.clear();
          state = State::kNoScheme;
          p = -1;
        }
        break;

      case State::kNoScheme:
        // A base with an opaque path has no segments to resolve against, so only a fragment can be
        // added to it.
        if (!base || (base->opaque_path && c != '#'))
          return std::nullopt;
        if (base->opaque_path) {
          url.scheme = base->scheme;
          url.opaque_path = true;
          url.opaque = base->opaque;
          url.query = base->query;
          url.fragment = std::string();
          state = State::kFragment;
        } else {
          special = true;
          state = base->scheme == kFileScheme ? State::kFile : State::kRelative;
          --p;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kRelative;
          --p;
        }
        break;

      case State::kRelative:
        // Set before ShortenPath() is called, which looks at the scheme.
        url.scheme = base->scheme;
        if (c == '/' || c == '\\') {
          state = State::kRelativeSlash;
        } else {
          CopyAuthority(*base, &url);
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = std::string();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::kFragment;
          } else if (c != kEof) {
            // The last base segment gives way to the new one: "c" against "/a/b?q" leaves "/a",
            // drops the query and ends as "/a/c".
            url.query.reset();
            ShortenPath(&url);
            state = State::kPath;
            --p;
          }
        }
        break;

      case State::kRelativeSlash:
        if (c == '/' || c == '\\') {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else {
          // A single slash keeps the authority of the base but not its path, which is still empty
          // here.
          CopyAuthority(*base, &url);
          state = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        if (c == '/' && at(p + 1) == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kSpecialAuthorityIgnoreSlashes;
          --p;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --p;
        }
        break;

      case State::kAuthority:
        if (c == '@') {
          // Only the last '@' ends the credentials; an earlier one becomes "%40". For "a@b@h" the
          // buffer is "a" and then "%40b", which gives the username "a%40b".
          if (at_sign_seen)
            buffer.insert(0, "%40");
          at_sign_seen = true;
          for (size_t i = 0; i < buffer.size(); ++i) {
            // Only the first ':' separates username and password. Later ones belong to the
            // password and are escaped.
            if (buffer[i] == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            AppendCodePoint(
                buffer, &i, EncodeSet::kUserinfo,
                password_token_seen ? &url.password : &url.username);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || c == '\\') {
          if (at_sign_seen && buffer.empty())
            return std::nullopt;
          p -= static_cast<ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::kHost:
        // Inside brackets a ':' belongs to an IPv6 address and does not start a port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty())
            return std::nullopt;
          std::optional<std::string> host = CanonicalizeHost(buffer);
          if (!host)
            return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || c == '\\') {
          --p;
          if (buffer.empty())
            return std::nullopt;
          std::optional<std::string> host = CanonicalizeHost(buffer);
          if (!host)
            return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::kPathStart;
        } else {
          if (c == '[')
            inside_brackets = true;
          else if (c == ']')
            inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::kPort:
        if (IsAsciiDigit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || c == '\\') {
          if (!buffer.empty()) {
            uint64_t port = 0;
            for (char digit : buffer) {
              port = port * 10 + static_cast<uint64_t>(digit - '0');
              // Checked after each digit, so a long run of digits fails before it can overflow.
              if (port > 65535)
                return std::nullopt;
            }
            if (static_cast<int>(port) == DefaultPortForScheme(url.scheme))
              url.port.reset();
            else
              url.port = static_cast<int>(port);
            buffer.clear();
          }
          state = State::kPathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;

      case State::kFile:
        url.scheme = kFileScheme;
        special = true;
        url.host = std::string();
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base && base->scheme == kFileScheme) {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = std::string();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::kFragment;
          } else if (c != kEof) {
            url.query.reset();
            // "C|/x" names its own drive and drops the base path, while "x" replaces the last
            // segment of the base. A bare "C:/x" does not get here, since it parses as the scheme
            // "c".
            if (!StartsWithWindowsDriveLetter(rest(p)))
              ShortenPath(&url);
            else
              url.path.clear();
            state = State::kPath;
            --p;
          }
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base && base->scheme == kFileScheme) {
            url.host = base->host;
            if (!StartsWithWindowsDriveLetter(rest(p)) && !base->path.empty() &&
                IsNormalizedWindowsDriveLetter(base->path[0])) {
              url.path.push_back(base->path[0]);
            }
          }
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          // The buffer is kept on purpose: the path state finds "c:" in it and stores it as the
          // first segment.
          if (IsWindowsDriveLetter(buffer)) {
            // "file://c:/x": the drive letter starts the path.
            state = State::kPath;
          } else if (buffer.empty()) {
            url.host = std::string();
            state = State::kPathStart;
          } else {
            std::optional<std::string> host = CanonicalizeHost(buffer);
            if (!host)
              return std::nullopt;
            if (*host == "localhost")
              host->clear();
            url.host = std::move(*host);
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::kPathStart:
        state = State::kPath;
        if (c != '/' && c != '\\')
          --p;
        break;

      case State::kPath:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          const bool slash = c == '/' || c == '\\';
          // A dot segment at the end of the path leaves an empty segment behind, so "/a/b/.."
          // gives "/a/" and "/a/." gives "/a/". Before another segment nothing is added.
          if (IsDoubleDotSegment(buffer)) {
            ShortenPath(&url);
            if (!slash)
              url.path.emplace_back();
          } else if (IsSingleDotSegment(buffer)) {
            if (!slash)
              url.path.emplace_back();
          } else {
            // Only the first segment of a file path can be a drive letter, and its '|' becomes ':'
            // so that ShortenPath() knows it later.
            if (url.scheme == kFileScheme && url.path.empty() &&
                IsWindowsDriveLetter(buffer)) {
              buffer[1] = ':';
            }
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query = std::string();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::kFragment;
          }
        } else {
          // AppendCodePoint() may take several bytes and leaves `i` on the last one, from which
          // the ++p of the loop goes on.
          size_t i = static_cast<size_t>(p);
          AppendCodePoint(s, &i, EncodeSet::kPath, &buffer);
          p = static_cast<ptrdiff_t>(i);
        }
        break;

      case State::kOpaquePath:
        if (c == '?') {
          url.query = std::string();
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment = std::string();
          state = State::kFragment;
        } else if (c != kEof) {
          size_t i = static_cast<size_t>(p);
          AppendCodePoint(s, &i, EncodeSet::kC0Control, &url.opaque);
          p = static_cast<ptrdiff_t>(i);
        }
        break;

      // Each state that comes here sets url.query first, even if it will stay empty, so it can be
      // dereferenced. The same goes for the fragment below.
      case State::kQuery:
        if (c == '#') {
          url.fragment = std::string();
          state = State::kFragment;
        } else if (c != kEof) {
          size_t i = static_cast<size_t>(p);
          AppendCodePoint(
              s, &i, special ? EncodeSet::kSpecialQuery : EncodeSet::kQuery,
              &*url.query);
          p = static_cast<ptrdiff_t>(i);
        }
        break;

      case State::kFragment:
        if (c != kEof) {
          size_t i = static_cast<size_t>(p);
          AppendCodePoint(s, &i, EncodeSet::kFragment, &*url.fragment);
          p = static_cast<ptrdiff_t>(i);
        }
        break;
    }
    // True only once kEof has been used up; a state that stepped back on it gets another round.
    if (p >= n)
      break;
  }
  return url;
}

void Serialize(const UrlRecord& url, std::string* spec, Parsed* parsed) {
  spec->clear();
  *parsed = Parsed();
  // Positions are offsets into *spec and leave out the separators, which are pushed outside this
  // helper.
  const auto append = [&](std::string_view text, Component* component) {
    component->begin = spec->size();
    component->len = text.size();
    spec->append(text);
  };
  append(url.scheme, &parsed->scheme);
  spec->push_back(':');
  if (url.host) {
    spec->append("//");
    // A password without a username is written ":p@", and an empty password drops its ':', so
    // "u:@h" comes out as "u@h".
    if (!url.username.empty() || !url.password.empty()) {
      append(url.username, &parsed->username);
      if (!url.password.empty()) {
        spec->push_back(':');
        append(url.password, &parsed->password);
      }
      spec->push_back('@');
    }
    append(*url.host, &parsed->host);
    if (url.port) {
      spec->push_back(':');
      append(std::to_string(*url.port), &parsed->port);
    }
  }
  if (url.opaque_path) {
    append(url.opaque, &parsed->path);
  } else {
    // The path component includes its leading '/', unlike the query and the fragment, which start
    // after their mark.
    parsed->path.begin = spec->size();
    for (const std::string& segment : url.path) {
      spec->push_back('/');
      spec->append(segment);
    }
    parsed->path.len = spec->size() - parsed->path.begin;
  }
  // A query that is set but empty still writes its '?', so "/a?" and "/a" stay distinct.
  if (url.query) {
    spec->push_back('?');
    append(*url.query, &parsed->query);
  }
  if (url.fragment) {
    spec->push_back('#');
    append(*url.fragment, &parsed->ref);
  }
}

// Takes a spec and positions that belong together, as Serialize() writes them. Nothing is checked,
// decoded or escaped again, so other text would enter the record as it stands.
UrlRecord RecordFromCanonical(std::string_view spec, const Parsed& parsed) {
  const auto part = [&](const Component& component) {
    return std::string(spec.substr(component.begin, component.len));
  };
  UrlRecord url;
  url.scheme = part(parsed.scheme);
  if (parsed.username.is_valid())
    url.username = part(parsed.username);
  if (parsed.password.is_valid())
    url.password = part(parsed.password);
  if (parsed.host.is_valid())
    url.host = part(parsed.host);
  if (parsed.port.is_nonempty()) {
    int port = 0;
    for (char c : spec.substr(parsed.port.begin, parsed.port.len))
      port = port * 10 + (c - '0');
    url.port = port;
  }
  // The scheme decides the kind of path, by the same test as in ParseUrl(). For "/a/" the loop
  // gives the segments "a" and "", which Serialize() joins to "/a/" again.
  if (IsStandardScheme(url.scheme)) {
    std::string_view path = spec.substr(parsed.path.begin, parsed.path.len);
    while (!path.empty()) {
      path.remove_prefix(1);  // The '/' before each segment.
      const size_t slash = path.find('/');
      url.path.emplace_back(path.substr(0, slash));
      // The last segment is still in `path` here, so the loop has to end by this test and not by
      // its condition.
      if (slash == std::string_view::npos)
        break;
      path.remove_prefix(slash);
    }
  } else {
    url.opaque_path = true;
    url.opaque = part(parsed.path);
  }
  if (parsed.query.is_valid())
    url.query = part(parsed.query);
  if (parsed.ref.is_valid())
    url.fragment = part(parsed.ref);
  return url;
}

}  // namespace url::internal
