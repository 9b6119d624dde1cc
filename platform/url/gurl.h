#ifndef URL_GURL_H_
#define URL_GURL_H_

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "url/url_constants.h"
#include "url/url_parse_internal.h"

// A parsed, canonical URL.
//
// Standard schemes ("http", "https", "ws", "wss", "ftp", "file" and the
// engine's "didive", "didive-extension", "didive-error"; see
// url::IsStandardScheme) give scheme://[user[:password]@]host[:port]/path
// URLs: the host in ASCII lower case with escapes decoded and IP literals
// in their canonical form, the scheme's default port dropped, "." and ".."
// segments resolved, '\' read as '/', and the characters a URL may not
// hold percent-escaped. A port on a scheme without a default port is kept
// as written (less any leading zeros). Every other scheme gives a path URL:
// the text after "scheme:" is kept as it is up to '?' and '#' (spaces too),
// only controls and non-ASCII escaped.
//
// A host that is not ASCII once its escapes are decoded makes the URL
// invalid: there are no IDNA tables here to turn it into punycode.
//
// An invalid GURL has no parts; spec() is empty and possibly_invalid_spec()
// is the text it was made from.
class GURL {
 public:
  // Parts to change in ReplaceComponents(). Each replacement is
  // canonicalised as the part would be when parsed; one that cannot be
  // (a host with a '/' in it, a port that is not a number) makes the result
  // invalid. The strings are copied.
  class Replacements {
   public:
    Replacements();
    Replacements(const Replacements&);
    Replacements& operator=(const Replacements&);
    ~Replacements();

    void SetUsernameStr(std::string_view username);
    void ClearUsername();
    void SetPasswordStr(std::string_view password);
    void ClearPassword();
    void SetHostStr(std::string_view host);
    void SetPortStr(std::string_view port);
    void ClearPort();
    void SetPathStr(std::string_view path);
    void ClearPath();
    void SetQueryStr(std::string_view query);
    void ClearQuery();
    void SetRefStr(std::string_view ref);
    void ClearRef();

   private:
    friend class GURL;

    // nullopt: keep the part; an empty optional string inside: clear it.
    std::optional<std::optional<std::string>> username_;
    std::optional<std::optional<std::string>> password_;
    std::optional<std::string> host_;
    std::optional<std::optional<std::string>> port_;
    std::optional<std::optional<std::string>> path_;
    std::optional<std::optional<std::string>> query_;
    std::optional<std::optional<std::string>> ref_;
  };

  // An empty, invalid URL.
  GURL();
  GURL(const GURL&);
  GURL(GURL&&) noexcept;
  GURL& operator=(const GURL&);
  GURL& operator=(GURL&&) noexcept;
  ~GURL();

  explicit GURL(std::string_view url_string);

  bool is_valid() const { return is_valid_; }
  // No text at all: a default-made GURL or one made from "".
  bool is_empty() const { return spec_.empty(); }

  // The canonical text; empty for an invalid URL.
  const std::string& spec() const;
  // The canonical text, or the text an invalid URL was made from.
  const std::string& possibly_invalid_spec() const { return spec_; }

  // Parts, without their delimiters (no ':' after the scheme, no '?'
  // before the query). Empty when absent.
  std::string scheme() const { return std::string(scheme_piece()); }
  std::string username() const { return std::string(username_piece()); }
  std::string password() const { return std::string(password_piece()); }
  // IPv6 hosts keep their brackets.
  std::string host() const { return std::string(host_piece()); }
  std::string port() const { return std::string(port_piece()); }
  std::string path() const { return std::string(path_piece()); }
  std::string query() const { return std::string(query_piece()); }
  std::string ref() const { return std::string(ref_piece()); }

  std::string_view scheme_piece() const { return Part(parsed_.scheme); }
  std::string_view username_piece() const { return Part(parsed_.username); }
  std::string_view password_piece() const { return Part(parsed_.password); }
  std::string_view host_piece() const { return Part(parsed_.host); }
  std::string_view port_piece() const { return Part(parsed_.port); }
  std::string_view path_piece() const { return Part(parsed_.path); }
  std::string_view query_piece() const { return Part(parsed_.query); }
  std::string_view ref_piece() const { return Part(parsed_.ref); }

  bool has_scheme() const { return parsed_.scheme.is_nonempty(); }
  bool has_username() const { return parsed_.username.is_nonempty(); }
  bool has_password() const { return parsed_.password.is_nonempty(); }
  bool has_host() const { return parsed_.host.is_nonempty(); }
  bool has_port() const { return parsed_.port.is_nonempty(); }
  bool has_path() const { return parsed_.path.is_nonempty(); }
  // True for "http://a/?" too: the query is there, and empty.
  bool has_query() const { return parsed_.query.is_valid(); }
  bool has_ref() const { return parsed_.ref.is_valid(); }

  // The port the URL names, url::PORT_UNSPECIFIED when it names none
  // (which it does not when the port is the scheme's default).
  int IntPort() const;
  // IntPort(), or the scheme's default port when the URL names none
  // (url::PORT_UNSPECIFIED for schemes without ports).
  int EffectiveIntPort() const;

  // `lower_ascii_scheme` must be in lower case.
  bool SchemeIs(std::string_view lower_ascii_scheme) const;
  bool SchemeIsHTTPOrHTTPS() const;
  bool SchemeIsWSOrWSS() const;
  bool SchemeIsFile() const { return SchemeIs(url::kFileScheme); }
  bool SchemeIsBlob() const { return SchemeIs(url::kBlobScheme); }
  bool IsStandard() const;

  // scheme://host[:port]/ of a standard URL (user info, path, query and
  // ref dropped; "file:///" for a local file); an empty GURL for an
  // invalid or non-standard URL, blob: URLs included.
  GURL DeprecatedGetOriginAsURL() const;
  // The URL with path "/" and no query or ref; an empty GURL for an
  // invalid or non-standard URL.
  GURL GetWithEmptyPath() const;
  // `relative` resolved against this URL. A path URL ("about:blank") only
  // takes an absolute URL or a "#ref"; anything else, or an invalid base,
  // gives an invalid GURL.
  GURL Resolve(std::string_view relative) const;
  // The URL with the parts `replacements` names changed. An invalid URL
  // gives an invalid GURL.
  GURL ReplaceComponents(const Replacements& replacements) const;
  // The URL with its query replaced by `query` (nullopt: no query), which
  // must be canonical already, as text cut from canonical queries is (this
  // URL's query with some of its pairs left out, say). The spec is spliced
  // rather than parsed again; debug builds check that ReplaceComponents()
  // gives the same. An invalid URL gives an invalid GURL.
  GURL ReplaceCanonicalQuery(std::optional<std::string_view> query) const;

  // By possibly_invalid_spec().
  friend bool operator==(const GURL& a, const GURL& b) {
    return a.spec_ == b.spec_;
  }
  friend bool operator<(const GURL& a, const GURL& b) {
    return a.spec_ < b.spec_;
  }

 private:
  void InitFromRecord(const url::internal::UrlRecord& record);
  std::string_view Part(const url::internal::Component& component) const;

  std::string spec_;
  bool is_valid_ = false;
  url::internal::Parsed parsed_;
};

// Writes possibly_invalid_spec().
std::ostream& operator<<(std::ostream& out, const GURL& url);

#endif  // URL_GURL_H_
