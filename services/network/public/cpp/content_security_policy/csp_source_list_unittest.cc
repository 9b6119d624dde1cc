/*
 * Runs CheckCSPSourceList over tables of URLs and compares the verdicts, and checks that directive
 * names and enum values convert both ways. Small builders make the source lists, and `kSelf`
 * stands for the page that owns the policy in most cases. The first test compares the whole
 * CSPCheckResult, so it also sees whether the wildcard gave the permission. The tests share no
 * mutable state and can run in any order.
 */
#include "services/network/public/cpp/content_security_policy/csp_source_list.h"

#include <string>

#include "extensions/common/kestrel_ui_extension.h"
#include "gtest/gtest.h"
#include "services/network/public/cpp/content_security_policy/csp_source.h"

namespace network {
namespace {

using mojom::CSPDirectiveName;
using mojom::CSPSource;
using mojom::CSPSourceList;

const CSPSource kSelf = {.scheme = "https", .host = "page.test"};

CSPSourceList Star() {
  return {.allow_star = true};
}

// A source with only a scheme matches by scheme alone, so this list admits https URLs on any host
// but not the UI extension's origin.
CSPSourceList HttpsOnly() {
  return {.sources = {{.scheme = "https"}}};
}

// No flag and no source is set, so every check falls through to the blocked result.
CSPSourceList None() {
  return {};
}

// Names an extension source with a different host, to show that neither this entry nor
// `allow_self` lets the UI extension in.
CSPSourceList Explicit() {
  return {.sources = {{.scheme = "https", .host = "a.test"},
                      {.scheme = "didive-extension", .host = "other"}},
          .allow_self = true};
}

// `rest` must begin with a slash, because the origin is joined to it as it stands.
std::string UiUrl(std::string_view rest) {
  return std::string(extensions::kUiExtensionOrigin) + std::string(rest);
}

// The UI extension's pages as frame ancestors of a page whose list is the
// wildcard, and nowhere else.
TEST(CSPSourceListTest, UiExtensionFrameAncestors) {
  const std::string origin_url = UiUrl("/");
  // A path and a query after the origin must not change the verdict.
  const std::string page_url = UiUrl("/ui-main-panel/index.html?x=1");
  // 50 characters of the origin, then a slash.
  const std::string short_url =
      std::string(extensions::kUiExtensionOrigin.substr(0, 50)) + "/";
  std::string near_url = origin_url;
  near_url[19] = near_url[19] == 'a' ? 'b' : 'a';
  struct Case {
    CSPDirectiveName directive;
    CSPSourceList list;
    std::string url;
    // Both flags are compared: {true, true} means the wildcard gave the permission, {true, false}
    // would mean another rule did.
    CSPCheckResult result;
  } cases[] = {
      {CSPDirectiveName::kFrameAncestors, Star(), origin_url, {true, true}},
      {CSPDirectiveName::kFrameAncestors, Star(), page_url, {true, true}},
      {CSPDirectiveName::kFrameSrc, Star(), origin_url, {false, false}},
      {CSPDirectiveName::kDefaultSrc, Star(), origin_url, {false, false}},
      {CSPDirectiveName::kFrameAncestors,
       HttpsOnly(),
       origin_url,
       {false, false}},
      {CSPDirectiveName::kFrameAncestors, None(), origin_url, {false, false}},
      {CSPDirectiveName::kFrameAncestors,
       Explicit(),
       origin_url,
       {false, false}},
      {CSPDirectiveName::kFrameAncestors, Star(), short_url, {false, false}},
      {CSPDirectiveName::kFrameAncestors, Star(), near_url, {false, false}},
      // The wildcard's own rules stay.
      {CSPDirectiveName::kFrameAncestors,
       Star(),
       "https://x.test/",
       {true, true}},
      {CSPDirectiveName::kFrameSrc, Star(), "wss://x.test/", {true, true}},
      {CSPDirectiveName::kFrameAncestors,
       Star(),
       "didive://settings/",
       {false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckCSPSourceList(c.directive, c.list, GURL(c.url), kSelf),
              c.result)
        << ToString(c.directive) << " " << c.url;
  }
}

// Covers how single sources match on scheme, host, port and path. The rows share one list, so a
// URL passes if any source matches; each named host therefore belongs to one source only, which
// keeps the rows independent.
TEST(CSPSourceListTest, Sources) {
  // A host wildcard covers subdomains at any depth but not the bare host: x.d.test passes, while
  // d.test and xd.test do not. A path ending in a slash matches what lies below it, and one
  // without a slash must match exactly. The source without a scheme takes the scheme of `kSelf`,
  // so g.test passes over https and not over http.
  const CSPSourceList list = {
      .sources = {
          {.scheme = "http", .host = "a.test"},
          {.scheme = "https", .host = "b.test", .port = 8443},
          {.scheme = "https", .host = "c.test", .is_port_wildcard = true},
          {.scheme = "https", .host = "d.test", .is_host_wildcard = true},
          {.scheme = "https", .host = "e.test", .path = "/dir/"},
          {.scheme = "https", .host = "f.test", .path = "/file.js"},
          {.scheme = "data"},
          {.host = "g.test"},
      }};
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://a.test/", true},
      {"https://a.test/", true},  // Upgraded scheme and port.
      {"http://a.test:81/", false},
      {"https://b.test:8443/", true},
      {"https://b.test/", false},
      {"https://c.test:1/", true},
      {"https://x.d.test/", true},
      {"https://y.x.d.test/", true},
      {"https://d.test/", false},
      {"https://xd.test/", false},
      {"https://e.test/dir/a", true},
      {"https://e.test/dir", false},
      {"https://f.test/file.js", true},
      {"https://f.test/file.jsx", false},
      {"data:text/plain,a", true},
      {"https://g.test/", true},  // The page's scheme.
      {"http://g.test/", false},
      {"ftp://a.test/", false},
  };
  for (const Case& c : cases) {
    // Only `allowed` is compared, since this list has no wildcard that could set the other flag.
    EXPECT_EQ(CheckCSPSourceList(CSPDirectiveName::kFrameSrc, list, GURL(c.url),
                                 kSelf)
                  .allowed,
              c.allowed)
        << c.url;
  }
  // After a redirect the path is not compared.
  EXPECT_TRUE(CheckCSPSourceList(CSPDirectiveName::kFrameSrc, list,
                                 GURL("https://f.test/other"), kSelf,
                                 /*has_followed_redirect=*/true)
                  .allowed);
}

// Covers the list-wide flags one at a time, each in a list that holds no explicit source.
TEST(CSPSourceListTest, SelfStarAndRedirects) {
  const CSPSourceList self = {.allow_self = true};
  EXPECT_EQ(CheckCSPSourceList(CSPDirectiveName::kFrameAncestors, self,
                               GURL("https://page.test/x"), kSelf),
            (CSPCheckResult{true, false}));
  EXPECT_FALSE(CheckCSPSourceList(CSPDirectiveName::kFrameAncestors, self,
                                  GURL("https://other.test/"), kSelf)
                   .allowed);
  // The wildcard covers the page's own scheme, never "file".
  const CSPSource extension_self = {.scheme = "didive-extension",
                                    .host = "abc"};
  // The hosts "xyz" and "abc" differ, yet the URL passes, because the wildcard compares only the
  // scheme with the page's own.
  EXPECT_EQ(CheckCSPSourceList(CSPDirectiveName::kFrameSrc, Star(),
                               GURL("didive-extension://xyz/"), extension_self),
            (CSPCheckResult{true, true}));
  const CSPSource file_self = {.scheme = "file"};
  // Here the schemes are equal, so only the explicit exclusion of "file" keeps the URL out.
  EXPECT_FALSE(CheckCSPSourceList(CSPDirectiveName::kFrameSrc, Star(),
                                  GURL("file:///a"), file_self)
                   .allowed);
  const CSPSourceList redirects = {.allow_response_redirects = true};
  // With no redirect followed yet, the flag allows the URL although no source matches it.
  EXPECT_TRUE(CheckCSPSourceList(CSPDirectiveName::kFrameSrc, redirects,
                                 GURL("https://x.test/"), kSelf)
                  .allowed);
  // Once a redirect has been followed the flag no longer counts, and the empty list blocks the
  // same URL.
  EXPECT_FALSE(CheckCSPSourceList(CSPDirectiveName::kFrameSrc, redirects,
                                  GURL("https://x.test/"), kSelf, true)
                   .allowed);
}

TEST(CSPSourceListTest, DirectiveNames) {
  // The position in this array is the enum's numeric value, so the order must follow the enum.
  const char* const kNames[] = {"",
                                "base-uri",
                                "block-all-mixed-content",
                                "child-src",
                                "connect-src",
                                "default-src",
                                "fenced-frame-src",
                                "font-src",
                                "form-action",
                                "frame-ancestors",
                                "frame-src"};
  for (int i = 0; i <= 10; ++i) {
    auto name = static_cast<CSPDirectiveName>(i);
    EXPECT_EQ(ToString(name), kNames[i]);
    // Index 0 is treated apart because its name must parse to kUnknown.
    EXPECT_EQ(ToCSPDirectiveName(kNames[i]),
              i == 0 ? CSPDirectiveName::kUnknown : name);
  }
  // Pins the number itself, which a reordering of both the enum and the array would otherwise
  // change unnoticed.
  EXPECT_EQ(static_cast<int>(CSPDirectiveName::kFrameAncestors), 9);
  // Names are matched with case, so a caller must lower them before parsing.
  EXPECT_EQ(ToCSPDirectiveName("Frame-Ancestors"), CSPDirectiveName::kUnknown);
}

}  // namespace
}  // namespace network
