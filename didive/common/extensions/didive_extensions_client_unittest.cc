/*
 * Checks the client's origin patterns and its scripting allowlist, the latter through the
 * permission code that consults the installed client. The fixture installs one client with a
 * single listed id; the table tests then build an extension per row and compare the outcome.
 * OriginAccessPatterns calls the client directly, while ScriptEverywhere follows one yes-or-no
 * answer through pattern parsing, URL matching and the restricted-URL check. The last test needs
 * no client and covers the pattern syntax by itself.
 */
#include "didive/common/extensions/didive_extensions_client.h"

#include <string>
#include <vector>

#include "base/check.h"
#include "base/json/json_reader.h"
#include "extensions/common/extension.h"
#include "extensions/common/extension_url_patterns.h"
#include "extensions/common/kestrel_ui_extension.h"
#include "extensions/common/permissions/permissions_data.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

using network::mojom::CorsDomainMatchMode;
using network::mojom::CorsOriginAccessMatchPriority;
using network::mojom::CorsOriginPattern;
using network::mojom::CorsPortMatchMode;
using Loc = mojom::ManifestLocation;

// An id on no list, so its rows show what location and permissions give by themselves. The listed
// id below differs from it only in the first letter.
constexpr char kOtherId[] = "abcdefghijklmnopabcdefghijklmnop";
constexpr char kListedId[] = "bbcdefghijklmnopabcdefghijklmnop";

// Changes just the first letter of the UI extension's id, keeping the length and the rest. It
// catches a comparison that looks at only part of the id.
std::string NearUiId() {
  std::string id(kUiExtensionId);
  id[0] = id[0] == 'a' ? 'b' : 'a';
  return id;
}

// Stops the test on a bad manifest or a failed creation, so callers may dereference the result
// without checking it.
scoped_refptr<Extension> Make(std::string_view id,
                              Loc location,
                              bool management = false) {
  std::optional<base::Value::Dict> manifest = base::JSONReader::ReadDict(
      management ? R"({"manifest_version": 3, "permissions": ["management"]})"
                 : R"({"manifest_version": 3})");
  CHECK(manifest);
  std::string error;
  scoped_refptr<Extension> extension =
      Extension::Create(*manifest, location, Extension::NO_FLAGS, id, &error);
  CHECK(extension) << error;
  return extension;
}

// Spelled out field by field instead of calling CreateDidivePattern, so a wrong scheme or a
// swapped field there shows up as a mismatch.
CorsOriginPattern Didive(const char* host,
                         CorsOriginAccessMatchPriority priority) {
  return {"didive",
          host,
          0,
          CorsDomainMatchMode::kDisallowSubdomains,
          CorsPortMatchMode::kAllowAnyPort,
          priority};
}

// The client is installed by address for the whole process. The destructor body uninstalls it
// before the member client_ is destroyed, so no pointer to a dead client is left for the next
// test.
class DidiveExtensionsClientTest : public testing::Test {
 protected:
  DidiveExtensionsClientTest() {
    client_.SetScriptingAllowlist({kListedId});
    ExtensionsClient::Set(&client_);
  }
  ~DidiveExtensionsClientTest() override { ExtensionsClient::Set(nullptr); }

  DidiveExtensionsClient client_;
};

TEST_F(DidiveExtensionsClientTest, OriginAccessPatterns) {
  constexpr auto kMax = CorsOriginAccessMatchPriority::kMaxPriority;
  constexpr auto kDefault = CorsOriginAccessMatchPriority::kDefaultPriority;
  const CorsOriginPattern theme = Didive("theme", kMax);
  const CorsOriginPattern app_icon = Didive("app-icon", kDefault);
  const CorsOriginPattern favicon = Didive("favicon2", kDefault);
  const CorsOriginPattern icon = Didive("extension-icon", kDefault);
  // Kept in a local because the rows hold only a string_view of it; a temporary would be gone
  // before the loop runs.
  const std::string near = NearUiId();
  struct Case {
    std::string_view id;
    Loc location;
    bool active;
    bool management;
    // Compared as a vector, so the order counts as well as the contents. A component UI extension
    // with management must give theme, icon, app_icon, favicon, and a theme pattern added twice
    // would fail.
    std::vector<CorsOriginPattern> expected;
  } cases[] = {
      {kUiExtensionId,
       Loc::kComponent,
       false,
       false,
       {theme, app_icon, favicon}},
      {kUiExtensionId,
       Loc::kComponent,
       true,
       false,
       {theme, app_icon, favicon}},
      {kUiExtensionId,
       Loc::kExternalComponent,
       true,
       false,
       {theme, app_icon, favicon}},
      {kUiExtensionId, Loc::kUnpacked, true, false, {theme, app_icon, favicon}},
      {kUiExtensionId,
       Loc::kUnpacked,
       false,
       false,
       {theme, app_icon, favicon}},
      {kUiExtensionId,
       Loc::kComponent,
       true,
       true,
       {theme, icon, app_icon, favicon}},
      // Other extensions: the engine's patterns only.
      {near, Loc::kUnpacked, true, false, {}},
      {near, Loc::kUnpacked, false, false, {}},
      {kOtherId, Loc::kComponent, false, false, {}},
      {kOtherId, Loc::kComponent, true, false, {theme}},
      {kOtherId, Loc::kExternalComponent, true, false, {theme}},
      {kOtherId, Loc::kUnpacked, true, true, {icon}},
      {kOtherId, Loc::kUnpacked, false, true, {}},
      {kOtherId, Loc::kComponent, true, true, {theme, icon}},
  };
  // Each row starts from an empty list, so patterns from one extension can't hide a gap in the
  // next.
  for (const Case& c : cases) {
    std::vector<CorsOriginPattern> patterns;
    client_.AddOriginAccessPermissions(*Make(c.id, c.location, c.management),
                                       c.active, &patterns);
    EXPECT_EQ(patterns, c.expected)
        << c.id << " at " << static_cast<int>(c.location) << " active "
        << c.active << " management " << c.management;
  }
  // Appended after what the list holds already.
  std::vector<CorsOriginPattern> patterns = {app_icon};
  client_.AddOriginAccessPermissions(*Make(kOtherId, Loc::kComponent), true,
                                     &patterns);
  EXPECT_EQ(patterns, (std::vector<CorsOriginPattern>{app_icon, theme}));
}

// The location rule is narrower here than for the theme: a component may script everywhere, an
// external component may not, though both read the theme. The UI extension and the listed id pass
// at the locations tried, and the near id fails.
TEST_F(DidiveExtensionsClientTest, ScriptEverywhere) {
  const std::string near = NearUiId();
  struct Case {
    std::string_view id;
    Loc location;
    bool allowed;
  } cases[] = {
      {kUiExtensionId, Loc::kUnpacked, true},
      {kUiExtensionId, Loc::kInternal, true},
      {kOtherId, Loc::kComponent, true},
      {kOtherId, Loc::kExternalComponent, false},
      {kOtherId, Loc::kUnpacked, false},
      {near, Loc::kUnpacked, false},
      {kListedId, Loc::kInternal, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.id << " " << static_cast<int>(c.location));
    EXPECT_EQ(PermissionsData::ScriptEverywhereAllowed(c.id, c.location),
              c.allowed);
    scoped_refptr<Extension> extension = Make(c.id, c.location);
    // "didive" patterns only for them, for both pattern kinds.
    EXPECT_EQ(ParseHostPermissionPattern(*extension, "didive://settings/*")
                  .has_value(),
              c.allowed);
    EXPECT_EQ(ParseContentScriptPattern(*extension, "didive://settings/*")
                  .has_value(),
              c.allowed);
    // Ordinary web patterns parse in every row, so a refusal above is due to the "didive" scheme
    // and not to the extension.
    EXPECT_TRUE(ParseContentScriptPattern(*extension, "https://*.a.test/*"));
    // "<all_urls>" parses for everyone, but what it covers differs: the "didive" page matches only
    // for the allowed, the web page for all rows.
    std::optional<URLPattern> all =
        ParseHostPermissionPattern(*extension, "<all_urls>");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->MatchesURL(GURL("didive://settings/")), c.allowed);
    EXPECT_TRUE(all->MatchesURL(GURL("https://a.test/")));

    std::string error;
    // True means access is refused. The error string is new in each row, so the empty text
    // expected for an allowed extension shows that nothing was written to it.
    EXPECT_EQ(PermissionsData::IsRestrictedUrl(GURL("didive://settings/"),
                                               extension.get(), &error),
              !c.allowed);
    EXPECT_EQ(error, c.allowed ? "" : "Cannot access a chrome:// URL");
  }
  // Exact ids only; without a client only the built-in rules apply.
  EXPECT_FALSE(PermissionsData::ScriptEverywhereAllowed(
      std::string(kListedId).substr(1), Loc::kInternal));
  // The listed id owes its access to the client's list and loses it here, while the UI extension
  // keeps its own without a client.
  ExtensionsClient::Set(nullptr);
  EXPECT_FALSE(
      PermissionsData::ScriptEverywhereAllowed(kListedId, Loc::kInternal));
  EXPECT_TRUE(
      PermissionsData::ScriptEverywhereAllowed(kUiExtensionId, Loc::kUnpacked));
  std::string error;
  // With a null extension a web page stays open and the "didive" page stays restricted.
  EXPECT_FALSE(PermissionsData::IsRestrictedUrl(GURL("https://a.test/"),
                                                nullptr, &error));
  EXPECT_TRUE(PermissionsData::IsRestrictedUrl(GURL("didive://settings/"),
                                               nullptr, &error));
}

// A "*" scheme covers http and https but not ftp, even though ftp is in the mask. "*.a.test" takes
// a.test and b.a.test but not ba.test, as the match must fall on a dot. Parsing fails for a
// wildcard inside a label, a missing path, and a scheme that is empty or outside the mask.
TEST(URLPatternTest, Patterns) {
  struct Case {
    const char* pattern;
    const char* url;
    bool parses;
    bool matches;
  } cases[] = {
      {"https://a.test/*", "https://a.test/x?y", true, true},
      {"*://a.test/x*", "http://a.test/xyz", true, true},
      {"*://a.test/x*", "ftp://a.test/xyz", true, false},
      {"https://*.a.test/", "https://b.a.test/", true, true},
      {"https://*.a.test/", "https://a.test/", true, true},
      {"https://*.a.test/", "https://ba.test/", true, false},
      {"https://a*.test/", "https://a.test/", false, false},
      {"https://a.test", "https://a.test/", false, false},
      {"gopher://a.test/", "https://a.test/", false, false},
      {"://a.test/", "https://a.test/", false, false},
  };
  for (const Case& c : cases) {
    URLPattern pattern(URLPattern::SCHEME_HTTP | URLPattern::SCHEME_HTTPS |
                       URLPattern::SCHEME_FTP);
    EXPECT_EQ(pattern.Parse(c.pattern), c.parses) << c.pattern;
    // A pattern that failed to parse is not matched, so the URL and the last column of those rows
    // are not used.
    if (c.parses) {
      EXPECT_EQ(pattern.MatchesURL(GURL(c.url)), c.matches) << c.pattern;
    }
  }
}

}  // namespace
}  // namespace extensions
