/*
 * Keeps a URL as one canonical string plus the offsets of its parts, which the accessors cut out
 * as views. Text is parsed into a record, and the record is serialized into the string and offsets
 * together. Resolving turns the canonical form back into a record to serve as the base, while
 * replacing parts builds a new text and parses it again. Replacing a canonical query normally
 * splices the string and shifts the offsets instead. Text that fails to parse is kept, but the
 * object stays invalid and without parts.
 */
#include "url/gurl.h"

#include <ostream>
#include <string>
#include <utility>

#include "base/check.h"
#include "url/url_util.h"

namespace {

using url::internal::Component;
using url::internal::EncodeSet;
using url::internal::UrlRecord;

// Gives spec() something to refer to for an invalid URL. The string is never deleted, so the
// reference holds even while static objects are destroyed at exit.
const std::string& EmptyString() {
  static const std::string* const empty = new std::string();
  return *empty;
}

// Replaces *part when `replacement` says so.
void Apply(const std::optional<std::optional<std::string>>& replacement,
           std::optional<std::string>* part) {
  if (replacement)
    *part = *replacement;
}

}  // namespace

GURL::Replacements::Replacements() = default;
GURL::Replacements::Replacements(const Replacements&) = default;
GURL::Replacements& GURL::Replacements::operator=(const Replacements&) =
    default;
GURL::Replacements::~Replacements() = default;

void GURL::Replacements::SetUsernameStr(std::string_view username) {
  username_ = std::string(username);
}
void GURL::Replacements::ClearUsername() {
  // Sets the outer optional to an empty inner one, which means clear. Assigning std::nullopt would
  // reset the outer one and mean keep. The other Clear methods rely on the same difference.
  username_ = std::optional<std::string>();
}
void GURL::Replacements::SetPasswordStr(std::string_view password) {
  password_ = std::string(password);
}
void GURL::Replacements::ClearPassword() {
  password_ = std::optional<std::string>();
}
void GURL::Replacements::SetHostStr(std::string_view host) {
  // A host can be replaced but not cleared, so one level of optional is enough here.
  host_ = std::string(host);
}
void GURL::Replacements::SetPortStr(std::string_view port) {
  port_ = std::string(port);
}
void GURL::Replacements::ClearPort() {
  port_ = std::optional<std::string>();
}
void GURL::Replacements::SetPathStr(std::string_view path) {
  path_ = std::string(path);
}
void GURL::Replacements::ClearPath() {
  path_ = std::optional<std::string>();
}
void GURL::Replacements::SetQueryStr(std::string_view query) {
  query_ = std::string(query);
}
void GURL::Replacements::ClearQuery() {
  query_ = std::optional<std::string>();
}
void GURL::Replacements::SetRefStr(std::string_view ref) {
  ref_ = std::string(ref);
}
void GURL::Replacements::ClearRef() {
  ref_ = std::optional<std::string>();
}

GURL::GURL() = default;
GURL::GURL(const GURL&) = default;
GURL::GURL(GURL&&) noexcept = default;
GURL& GURL::operator=(const GURL&) = default;
GURL& GURL::operator=(GURL&&) noexcept = default;
GURL::~GURL() = default;

GURL::GURL(std::string_view url_string) {
  std::optional<UrlRecord> record =
      url::internal::ParseUrl(url_string, /*base=*/nullptr);
  if (record)
    InitFromRecord(*record);
  else
    spec_ = std::string(url_string);
}

// The offsets in parsed_ index into spec_, so the two must always be written together.
void GURL::InitFromRecord(const UrlRecord& record) {
  url::internal::Serialize(record, &spec_, &parsed_);
  is_valid_ = true;
}

// The view points into spec_ and must not outlive this object or a change to it. An absent part
// gives an empty view.
std::string_view GURL::Part(const Component& component) const {
  if (!component.is_valid())
    return std::string_view();
  return std::string_view(spec_).substr(component.begin, component.len);
}

const std::string& GURL::spec() const {
  return is_valid_ ? spec_ : EmptyString();
}

int GURL::IntPort() const {
  if (!parsed_.port.is_nonempty())
    return url::PORT_UNSPECIFIED;
  int port = 0;
  // Builds the number digit by digit: "8080" gives 8, 80, 808, 8080.
  for (char c : port_piece())
    port = port * 10 + (c - '0');
  return port;
}

int GURL::EffectiveIntPort() const {
  const int port = IntPort();
  if (port != url::PORT_UNSPECIFIED || !is_valid_)
    return port;
  return url::DefaultPortForScheme(scheme_piece());
}

bool GURL::SchemeIs(std::string_view lower_ascii_scheme) const {
  return scheme_piece() == lower_ascii_scheme;
}

bool GURL::SchemeIsHTTPOrHTTPS() const {
  return SchemeIs(url::kHttpScheme) || SchemeIs(url::kHttpsScheme);
}

bool GURL::SchemeIsWSOrWSS() const {
  return SchemeIs(url::kWsScheme) || SchemeIs(url::kWssScheme);
}

bool GURL::IsStandard() const {
  return is_valid_ && url::IsStandardScheme(scheme_piece());
}

GURL GURL::DeprecatedGetOriginAsURL() const {
  if (!IsStandard())
    return GURL();
  Replacements replacements;
  replacements.ClearUsername();
  replacements.ClearPassword();
  replacements.ClearPath();
  replacements.ClearQuery();
  replacements.ClearRef();
  return ReplaceComponents(replacements);
}

GURL GURL::GetWithEmptyPath() const {
  if (!IsStandard())
    return GURL();
  Replacements replacements;
  replacements.SetPathStr("/");
  replacements.ClearQuery();
  replacements.ClearRef();
  return ReplaceComponents(replacements);
}

GURL GURL::Resolve(std::string_view relative) const {
  if (!is_valid_)
    return GURL();
  const UrlRecord base = url::internal::RecordFromCanonical(spec_, parsed_);
  std::optional<UrlRecord> record = url::internal::ParseUrl(relative, &base);
  // On failure the result keeps the relative text for possibly_invalid_spec(). An invalid base,
  // above, gives an empty GURL instead.
  GURL result;
  if (record)
    result.InitFromRecord(*record);
  else
    result.spec_ = std::string(relative);
  return result;
}

GURL GURL::ReplaceCanonicalQuery(std::optional<std::string_view> query) const {
  if (!is_valid_)
    return GURL();
  // The same replacement through a full parse.
  const auto replace_components = [this, query] {
    Replacements replacements;
    if (query)
      replacements.SetQueryStr(*query);
    else
      replacements.ClearQuery();
    return ReplaceComponents(replacements);
  };
  // An opaque path loses its trailing spaces once nothing follows it, so
  // that case goes through a full parse.
  if (!query && !parsed_.ref.is_valid() && !IsStandard())
    return replace_components();
  // The query sits after the path and before the ref, each after its
  // delimiter.
  const size_t ref_start =
      parsed_.ref.is_valid() ? parsed_.ref.begin - 1 : spec_.size();
  const size_t query_start =
      parsed_.query.is_valid() ? parsed_.query.begin - 1 : ref_start;
  GURL result;
  // The text before the query is copied unchanged, so those offsets stay right; only query and ref
  // need new ones.
  result.parsed_ = parsed_;
  result.spec_.reserve(query_start + (query ? query->size() + 1 : 0) +
                       (spec_.size() - ref_start));
  result.spec_.append(spec_, 0, query_start);
  if (query) {
    result.spec_ += '?';
    // Taken after the '?' is appended, so that the offset is that of the first character of the
    // query.
    result.parsed_.query = {result.spec_.size(), query->size()};
    result.spec_ += *query;
  } else {
    result.parsed_.query = url::internal::Component();
  }
  // The '#' is appended next, at the current end, and the ref begins one past it. Its length does
  // not change.
  if (parsed_.ref.is_valid())
    result.parsed_.ref.begin = result.spec_.size() + 1;
  result.spec_.append(spec_, ref_start);
  result.is_valid_ = true;
  DCHECK_EQ(replace_components().spec(), result.spec_)
      << "not a canonical query";
  return result;
}

GURL GURL::ReplaceComponents(const Replacements& replacements) const {
  if (!is_valid_)
    return GURL();
  // Every part is unpacked into an optional string, the replacements are laid over them, and the
  // text is put together in URL order.
  UrlRecord url = url::internal::RecordFromCanonical(spec_, parsed_);
  std::optional<std::string> username = url.username;
  std::optional<std::string> password = url.password;
  std::optional<std::string> host = url.host;
  std::optional<std::string> port;
  if (url.port)
    port = std::to_string(*url.port);
  std::optional<std::string> path;
  if (url.opaque_path) {
    path = url.opaque;
  } else {
    path.emplace();
    // Segments are stored without slashes: "b" and "c" give "/b/c".
    for (const std::string& segment : url.path)
      *path += "/" + segment;
  }
  std::optional<std::string> query = url.query;
  std::optional<std::string> ref = url.fragment;

  Apply(replacements.username_, &username);
  Apply(replacements.password_, &password);
  if (replacements.host_)
    host = *replacements.host_;
  Apply(replacements.port_, &port);
  Apply(replacements.path_, &path);
  Apply(replacements.query_, &query);
  Apply(replacements.ref_, &ref);

  // The new text is parsed again, so each replacement is escaped first
  // where a character in it would end its part early or be dropped.
  const bool special = url::IsStandardScheme(url.scheme);
  std::string text = url.scheme + ":";
  // User info and port are written only in this block, so replacing them has no effect on a URL
  // without a host.
  if (host) {
    if (!url.host)
      return GURL();  // A path URL has no host to replace.
    // The host goes into the text unescaped, so a delimiter in it would shift the limits of the
    // parts. A ':' is allowed only after a leading '[', as in an IPv6 literal. An empty host is
    // accepted for file URLs only, and testing that first keeps the [0] below within the string.
    if (host->empty()
            ? url.scheme != url::kFileScheme
            : (host->find_first_of("/\\?#@") != std::string::npos ||
               ((*host)[0] != '[' && host->find(':') != std::string::npos))) {
      return GURL();
    }
    if (port && port->find_first_not_of("0123456789") != std::string::npos)
      return GURL();
    text += "//";
    // The '@' is written only when there is a name or a password; a password alone gives ":p@".
    if ((username && !username->empty()) || (password && !password->empty())) {
      if (username)
        url::internal::AppendEscaped(*username, EncodeSet::kUserinfo, &text);
      if (password && !password->empty()) {
        text += ":";
        url::internal::AppendEscaped(*password, EncodeSet::kUserinfo, &text);
      }
      text += "@";
    }
    text += *host;
    if (port && !port->empty())
      text += ":" + *port;
  }
  if (special) {
    // A path replaced by "p" becomes "/p"; without the slash it would run on from the host or
    // port.
    if (!path || path->empty() || ((*path)[0] != '/' && (*path)[0] != '\\'))
      text += "/";
    if (path)
      url::internal::AppendEscaped(*path, EncodeSet::kPath, &text);
  } else if (path) {
    std::string escaped;
    url::internal::AppendEscaped(*path, EncodeSet::kC0Control, &escaped);
    // A raw '?' or '#' would start the query or ref when the text is parsed again, so "a?b" is
    // written as "a%3Fb".
    for (char c : escaped) {
      if (c == '?')
        text += "%3F";
      else if (c == '#')
        text += "%23";
      else
        text.push_back(c);
    }
  }
  // A query that is present but empty still writes its '?', which keeps has_query() true. The ref
  // below works the same way.
  if (query) {
    text += "?";
    url::internal::AppendEscaped(
        *query, special ? EncodeSet::kSpecialQuery : EncodeSet::kQuery, &text);
  }
  if (ref) {
    text += "#";
    url::internal::AppendEscaped(*ref, EncodeSet::kFragment, &text);
  }
  // The parser has the last word: a host or port it refuses gives an invalid GURL that holds this
  // text.
  return GURL(text);
}

std::ostream& operator<<(std::ostream& out, const GURL& url) {
  return out << url.possibly_invalid_spec();
}
