// Feeds arbitrary bytes to GURL, as a URL and as a reference against a few
// bases, and as replacement parts. Whatever is valid must have a spec of
// printable ASCII that parses back to itself and stays valid, and the
// origin of the URL must be the origin of its spec and of the text it came
// from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "url/gurl.h"
#include "url/origin.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    abort();
  }
}

bool SameOrigin(const url::Origin& a, const url::Origin& b) {
  return a.opaque() == b.opaque() && a.Serialize() == b.Serialize();
}

void CheckCanonical(const GURL& url) {
  if (!url.is_valid()) {
    Check(url.spec().empty());
    Check(!url.has_host() && url.scheme().empty());
    return;
  }
  const std::string& spec = url.spec();
  for (char c : spec) {
    const unsigned char byte = static_cast<unsigned char>(c);
    Check(byte >= 0x20 && byte < 0x7F);
  }
  Check(spec.substr(0, url.scheme().size() + 1) == url.scheme() + ":");
  const GURL again(spec);
  Check(again.is_valid());
  Check(again.spec() == spec);
  Check(again.host() == url.host() && again.path() == url.path() &&
        again.query() == url.query() && again.ref() == url.ref() &&
        again.has_query() == url.has_query() &&
        again.has_ref() == url.has_ref());
  const url::Origin origin = url::Origin::Create(url);
  Check(SameOrigin(origin, url::Origin::Create(again)));
  Check(SameOrigin(origin, url::Origin::Create(spec)));
  if (!origin.opaque()) {
    Check(SameOrigin(url::Origin::Create(origin.GetURL()), origin));
  }
  // Splicing a canonical query (none, the same one, one without its first
  // pair) must give what a full replacement gives; debug builds check it
  // inside ReplaceCanonicalQuery() too.
  const GURL no_query = url.ReplaceCanonicalQuery(std::nullopt);
  Check(no_query.is_valid() && !no_query.has_query());
  if (url.has_query()) {
    const std::string query = url.query();
    Check(url.ReplaceCanonicalQuery(query).spec() == spec);
    const size_t amp = query.find('&');
    const std::string rest =
        amp == std::string::npos ? std::string() : query.substr(amp + 1);
    GURL::Replacements replacements;
    replacements.SetQueryStr(rest);
    Check(url.ReplaceCanonicalQuery(rest).spec() ==
          url.ReplaceComponents(replacements).spec());
  }
  if (url.IsStandard()) {
    Check(url.has_host() || url.SchemeIsFile());
    Check(!url.path().empty() && url.path()[0] == '/');
    const GURL origin_url = url.DeprecatedGetOriginAsURL();
    Check(origin_url.is_valid() && origin_url.path() == "/");
    const GURL empty_path = url.GetWithEmptyPath();
    Check(empty_path.is_valid() && empty_path.path() == "/" &&
          !empty_path.has_query() && !empty_path.has_ref());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const GURL url(input);
  CheckCanonical(url);
  Check(SameOrigin(url::Origin::Create(url), url::Origin::Create(input)));
  if (!url.is_valid()) {
    Check(url.possibly_invalid_spec() == input);
  }

  for (const char* base :
       {"https://u:p@a.example:8443/b/c?q#r", "file:///C:/dir/f", "file://h/s/",
        "didive://settings/a/b", "about:blank"}) {
    const GURL resolved = GURL(base).Resolve(input);
    CheckCanonical(resolved);
    if (url.is_valid()) {
      // An absolute URL resolves to itself against a base of another
      // scheme.
      if (url.scheme() != GURL(base).scheme()) {
        Check(resolved.spec() == url.spec());
      }
    }
  }

  const GURL target("https://a.example/p?q#r");
  GURL::Replacements query;
  query.SetQueryStr(input);
  CheckCanonical(target.ReplaceComponents(query));
  GURL::Replacements ref;
  ref.SetRefStr(input);
  const GURL with_ref = target.ReplaceComponents(ref);
  CheckCanonical(with_ref);
  Check(with_ref.is_valid());
  GURL::Replacements path;
  path.SetPathStr(input);
  CheckCanonical(target.ReplaceComponents(path));
  GURL::Replacements host;
  host.SetHostStr(input);
  CheckCanonical(target.ReplaceComponents(host));
  CheckCanonical(GURL("data:x").ReplaceComponents(path));
  return 0;
}
