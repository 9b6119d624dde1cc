// Which contexts of which extensions may bind the product's APIs, on each
// platform: the product's feature records evaluated by the engine.

#include <string>
#include <vector>

#include "base/check.h"
#include "base/feature_list.h"
#include "base/json/json_reader.h"
#include "didive/common/kestrel_constants.h"
#include "extensions/common/extension.h"
#include "extensions/common/extension_api.h"
#include "extensions/common/kestrel_ui_extension.h"
#include "extensions/renderer/bindings/api_binding.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

// Shared by every extension here except the UI ones, so rows that use it differ by location, flags
// and manifest, never by id.
constexpr char kOtherId[] = "abcdefghijklmnopabcdefghijklmnop";

// Every permission the APIs below depend on.
constexpr char kAllPermissions[] = R"({
  "manifest_version": 3,
  "permissions": ["kestrelPrivate", "kestrelMcpPrivate",
                  "kestrelRemoteSessionPrivate", "kestrelWindowsPrivate",
                  "thinkwell", "contextualIdentities", "kestrelApps"]
})";

// Failure messages print these as numbers counted from 0, so extension 4 in a trace is
// kExternalComponent. A value inserted in the middle shifts the ones after it.
enum class Ext {
  kUi,          // The UI extension at the component location.
  kUiUnpacked,  // The UI extension loaded unpacked.
  kUiBare,      // The UI extension declaring no permission.
  kComponent,   // Another component extension.
  kExternalComponent,
  kUnpacked,
  kWebStore,
  kWebStoreApp,  // A packaged app from the web store.
};

// Starts from another component extension holding all the permissions, and each case changes only
// what sets it apart. That is why kComponent has nothing to do. Creation failures stop the test,
// so the result is never null.
scoped_refptr<Extension> MakeExtension(Ext which) {
  std::string manifest_json = kAllPermissions;
  std::string id = kOtherId;
  mojom::ManifestLocation location = mojom::ManifestLocation::kComponent;
  // The browser lets these extensions hold contextualIdentities.
  int flags = Extension::KESTREL_CONTEXTUAL_IDENTITIES;
  switch (which) {
    case Ext::kUi:
      id = kestrel::kUiExtensionId;
      break;
    case Ext::kUiUnpacked:
      id = kestrel::kUiExtensionId;
      location = mojom::ManifestLocation::kUnpacked;
      break;
    // Keeps the id and the component location and drops only the permissions, so a refusal can
    // come from nothing but the missing declaration.
    case Ext::kUiBare:
      id = kestrel::kUiExtensionId;
      manifest_json = R"({"manifest_version": 3})";
      break;
    case Ext::kComponent:
      break;
    case Ext::kExternalComponent:
      location = mojom::ManifestLocation::kExternalComponent;
      break;
    case Ext::kUnpacked:
      location = mojom::ManifestLocation::kUnpacked;
      break;
    // An ordinary installed extension: the internal location plus the web store flag, which is
    // added to the flags set above and does not replace them.
    case Ext::kWebStore:
      location = mojom::ManifestLocation::kInternal;
      flags |= Extension::FROM_WEBSTORE;
      break;
    case Ext::kWebStoreApp:
      location = mojom::ManifestLocation::kInternal;
      flags |= Extension::FROM_WEBSTORE;
      // The "app" key with a background script is what makes this a packaged app and not an
      // extension. It still asks for kestrelApps, so the table can show the type being refused
      // although the permission is declared.
      manifest_json = R"({"manifest_version": 2, "permissions": ["kestrelApps"],
                          "app": {"background": {"scripts": ["main.js"]}}})";
      break;
  }
  std::optional<base::Value::Dict> manifest =
      base::JSONReader::ReadDict(manifest_json);
  CHECK(manifest);
  std::string error;
  scoped_refptr<Extension> extension =
      Extension::Create(*manifest, location, flags, id, &error);
  CHECK(extension) << error;
  return extension;
}

// Short names for the table below. The platform is a plain value handed to the availability check,
// so all three are tested whatever system the test runs on.
constexpr auto kPrivileged = mojom::ContextType::kPrivilegedExtension;
constexpr auto kOffscreen = mojom::ContextType::kOffscreenExtension;
constexpr auto kContentScript = mojom::ContextType::kContentScript;
constexpr auto kWebPage = mojom::ContextType::kWebPage;
constexpr auto kDidiveOS = Feature::DIDIVEOS_PLATFORM;
constexpr auto kLinux = Feature::LINUX_PLATFORM;
constexpr auto kWin = Feature::WIN_PLATFORM;

// One question and its full answer: may this extension bind `api` in this context on this
// platform, and if not, with which result and text.
struct Row {
  const char* api;
  Ext extension;
  Feature::Platform platform;
  mojom::ContextType context;
  // False turns the KestrelRemoteSession feature off for the row. Only kestrelRemoteSessionPrivate
  // is expected to react to it.
  bool remote_session_flag;
  Feature::AvailabilityResult result;
  // Compared in full, so a change to the wording of a message has to be made here as well.
  const char* message;  // Empty when available.
};

// Within a group the rows vary little from one another, so a failing row points to the rule that
// moved. Where an API depends on a permission of another name, the refusal names the permission:
// kestrelSurfaces from the web store reports 'kestrelWindowsPrivate', which is also what the
// manifest above declares.
constexpr Row kRows[] = {
    // The UI extension reaches every product API from its privileged pages.
    {"kestrelPrivate", Ext::kUi, kLinux, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelPrivate", Ext::kUi, kWin, kPrivileged, true, Feature::IS_AVAILABLE,
     ""},
    {"kestrelPrivate", Ext::kUi, kDidiveOS, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelMcpPrivate", Ext::kUi, kLinux, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelMcpPrivate", Ext::kUi, kWin, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelRemoteSessionPrivate", Ext::kUi, kWin, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelRemoteSessionPrivate", Ext::kUi, kLinux, kOffscreen, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelFloatingWindows", Ext::kUi, kWin, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelSurfaces", Ext::kUi, kLinux, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"thinkwell", Ext::kUi, kDidiveOS, kPrivileged, true, Feature::IS_AVAILABLE,
     ""},
    {"contextualIdentities", Ext::kUi, kWin, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},

    // Only privileged pages (and for the remote session offscreen
    // documents) bind them.
    {"kestrelPrivate", Ext::kUi, kLinux, kContentScript, true,
     Feature::INVALID_CONTEXT,
     "'kestrelPrivate' is only allowed to run in privileged page, but this is "
     "a content script"},
    {"kestrelPrivate", Ext::kUi, kWin, kWebPage, true, Feature::INVALID_CONTEXT,
     "'kestrelPrivate' is only allowed to run in privileged page, but this is "
     "a web page"},
    {"kestrelPrivate", Ext::kUi, kWin, kOffscreen, true,
     Feature::INVALID_CONTEXT,
     "'kestrelPrivate' is only allowed to run in privileged page, but this is "
     "a offscreen document"},
    {"kestrelRemoteSessionPrivate", Ext::kUi, kWin, kContentScript, true,
     Feature::INVALID_CONTEXT,
     "'kestrelRemoteSessionPrivate' is only allowed to run in privileged "
     "page, offscreen document, but this is a content script"},
    {"thinkwell", Ext::kWebStore, kLinux, kWebPage, true,
     Feature::INVALID_CONTEXT,
     "'thinkwell' is only allowed to run in privileged page, but this is a "
     "web page"},

    // Four of them are not on DidiveOS.
    {"kestrelMcpPrivate", Ext::kUi, kDidiveOS, kPrivileged, true,
     Feature::INVALID_PLATFORM,
     "'kestrelMcpPrivate' is not allowed for specified platform."},
    {"kestrelRemoteSessionPrivate", Ext::kUi, kDidiveOS, kPrivileged, true,
     Feature::INVALID_PLATFORM,
     "'kestrelRemoteSessionPrivate' is not allowed for specified platform."},
    {"kestrelFloatingWindows", Ext::kUi, kDidiveOS, kPrivileged, true,
     Feature::INVALID_PLATFORM,
     "'kestrelFloatingWindows' is not allowed for specified platform."},
    {"kestrelSurfaces", Ext::kUi, kDidiveOS, kPrivileged, true,
     Feature::INVALID_PLATFORM,
     "'kestrelSurfaces' is not allowed for specified platform."},

    // With the flag off the remote session is gone everywhere; the rest
    // stays.
    {"kestrelRemoteSessionPrivate", Ext::kUi, kLinux, kPrivileged, false,
     Feature::FEATURE_FLAG_DISABLED,
     "'kestrelRemoteSessionPrivate' requires the 'KestrelRemoteSession' "
     "feature flag to be enabled."},
    {"kestrelRemoteSessionPrivate", Ext::kUi, kWin, kOffscreen, false,
     Feature::FEATURE_FLAG_DISABLED,
     "'kestrelRemoteSessionPrivate' requires the 'KestrelRemoteSession' "
     "feature flag to be enabled."},
    {"kestrelRemoteSessionPrivate", Ext::kComponent, kWin, kPrivileged, false,
     Feature::FEATURE_FLAG_DISABLED,
     "'kestrelRemoteSessionPrivate' requires the 'KestrelRemoteSession' "
     "feature flag to be enabled."},
    {"kestrelPrivate", Ext::kUi, kLinux, kPrivileged, false,
     Feature::IS_AVAILABLE, ""},

    // The UI extension is trusted at any install location: loaded unpacked
    // it passes the component location too.
    {"kestrelPrivate", Ext::kUiUnpacked, kLinux, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelMcpPrivate", Ext::kUiUnpacked, kWin, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},

    // The UI extension that does not declare a permission.
    {"thinkwell", Ext::kUiBare, kLinux, kPrivileged, true, Feature::NOT_PRESENT,
     "'thinkwell' requires a different Feature that is not present."},
    {"kestrelPrivate", Ext::kUiBare, kWin, kPrivileged, true,
     Feature::NOT_PRESENT,
     "'kestrelPrivate' requires a different Feature that is not present."},

    // Another component extension at the component location is granted the
    // private permissions, but not the MCP one.
    {"kestrelPrivate", Ext::kComponent, kLinux, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelFloatingWindows", Ext::kComponent, kWin, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelRemoteSessionPrivate", Ext::kComponent, kLinux, kOffscreen, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelMcpPrivate", Ext::kComponent, kLinux, kPrivileged, true,
     Feature::NOT_FOUND_IN_ALLOWLIST,
     "'kestrelMcpPrivate' is not allowed for specified extension ID."},

    // The automatic grant is for the component location only; at the
    // external component location the allowlist decides.
    {"kestrelPrivate", Ext::kExternalComponent, kLinux, kPrivileged, true,
     Feature::NOT_FOUND_IN_ALLOWLIST,
     "'kestrelPrivate' is not allowed for specified extension ID."},
    {"kestrelMcpPrivate", Ext::kExternalComponent, kWin, kPrivileged, true,
     Feature::NOT_FOUND_IN_ALLOWLIST,
     "'kestrelMcpPrivate' is not allowed for specified extension ID."},
    {"thinkwell", Ext::kExternalComponent, kWin, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},

    // Ordinary extensions: refused the private APIs, given the ordinary
    // ones.
    {"kestrelPrivate", Ext::kUnpacked, kLinux, kPrivileged, true,
     Feature::NOT_FOUND_IN_ALLOWLIST,
     "'kestrelPrivate' is not allowed for specified extension ID."},
    {"kestrelPrivate", Ext::kWebStore, kWin, kPrivileged, true,
     Feature::NOT_FOUND_IN_ALLOWLIST,
     "'kestrelPrivate' is not allowed for specified extension ID."},
    {"kestrelSurfaces", Ext::kWebStore, kWin, kPrivileged, true,
     Feature::NOT_FOUND_IN_ALLOWLIST,
     "'kestrelWindowsPrivate' is not allowed for specified extension ID."},
    {"kestrelRemoteSessionPrivate", Ext::kUnpacked, kLinux, kOffscreen, true,
     Feature::NOT_FOUND_IN_ALLOWLIST,
     "'kestrelRemoteSessionPrivate' is not allowed for specified extension "
     "ID."},
    {"thinkwell", Ext::kUnpacked, kLinux, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"contextualIdentities", Ext::kWebStore, kDidiveOS, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    {"kestrelApps", Ext::kWebStore, kWin, kPrivileged, true,
     Feature::IS_AVAILABLE, ""},
    // kestrelApps is for extensions only.
    {"kestrelApps", Ext::kWebStoreApp, kWin, kPrivileged, true,
     Feature::INVALID_TYPE,
     "'kestrelApps' is only allowed for extension, but this is a packaged "
     "app."},
};

// The feature list is global to the process. Table sets it for each row and the other tests never
// do, so without the clearing they could run with the flag state of the table's last row.
class KestrelApiAvailabilityTest : public testing::Test {
 protected:
  void TearDown() override { base::FeatureList::ClearForTesting(); }
};

// Runs every row through the same steps: set the flag, build the extension, ask for availability,
// compare result and message.
TEST_F(KestrelApiAvailabilityTest, Table) {
  for (const Row& row : kRows) {
    // The second argument names the features to turn off; an empty one leaves the remote session
    // on. This has to come before the availability check, which depends on the flag. It is
    // repeated per row because neighbouring rows may need different states.
    base::FeatureList::Init(
        "", row.remote_session_flag ? "" : "KestrelRemoteSession");
    scoped_refptr<Extension> extension = MakeExtension(row.extension);
    Feature::Availability availability = ExtensionAPI::IsAvailable(
        row.api, extension.get(), row.context, row.platform);
    // Rows carry no name of their own, so the trace prints all the inputs. It covers both
    // expectations below it.
    SCOPED_TRACE(testing::Message()
                 << row.api << " for extension "
                 << static_cast<int>(row.extension) << " on platform "
                 << row.platform << " in context "
                 << static_cast<int>(row.context) << " flag "
                 << row.remote_session_flag);
    // The result alone can't tell all refusals apart: a content script and a web page both give
    // INVALID_CONTEXT, and only the message says which context was seen.
    EXPECT_EQ(availability.result(), row.result);
    EXPECT_EQ(availability.message(), row.message);
  }
}

// An unpacked extension listed with `allowlisted-extension-id` passes the
// allowlists and the component location of the private APIs, the MCP one
// included.
TEST_F(KestrelApiAvailabilityTest, SwitchIdUnpacked) {
  // Holds for as long as this object lives, so it must stay in scope until the last check. Without
  // it the same unpacked extension is refused kestrelPrivate on Linux with NOT_FOUND_IN_ALLOWLIST,
  // as the table shows.
  ScopedAllowlistedExtensionIdsForTest allowlist(kOtherId);
  scoped_refptr<Extension> extension = MakeExtension(Ext::kUnpacked);
  for (const char* api : {"kestrelPrivate", "kestrelMcpPrivate"}) {
    // DidiveOS is not in the list: kestrelMcpPrivate is refused on that platform even to the UI
    // extension.
    for (Feature::Platform platform : {kLinux, kWin}) {
      Feature::Availability availability = ExtensionAPI::IsAvailable(
          api, extension.get(), kPrivileged, platform);
      EXPECT_TRUE(availability.is_available())
          << api << ": " << availability.message();
    }
  }
}

// A context of no extension (a web page) binds none of them.
TEST_F(KestrelApiAvailabilityTest, NoExtension) {
  // Covers APIs with different rules, two private and one open to ordinary extensions. With a null
  // extension each must be refused for its context, before anything about the extension is needed.
  for (const char* api : {"kestrelPrivate", "thinkwell", "kestrelMcpPrivate"}) {
    Feature::Availability availability =
        ExtensionAPI::IsAvailable(api, nullptr, kWebPage, kLinux);
    EXPECT_EQ(availability.result(), Feature::INVALID_CONTEXT) << api;
  }
}

// The name is kestrelApps without its last letter. Even the UI extension gets NOT_PRESENT, so a
// name has to match whole and an unknown one is an ordinary refusal, not a crash.
TEST_F(KestrelApiAvailabilityTest, UnknownApi) {
  scoped_refptr<Extension> extension = MakeExtension(Ext::kUi);
  Feature::Availability availability = ExtensionAPI::IsAvailable(
      "kestrelApp", extension.get(), kPrivileged, kLinux);
  EXPECT_EQ(availability.result(), Feature::NOT_PRESENT);
}

// Binding an API: the schema comes from the generated table and checks the
// calls, or the availability message comes back and no schema.
TEST_F(KestrelApiAvailabilityTest, BindingGetsTheSchemaOrTheMessage) {
  // The UI extension on Windows is one of the table's available rows, so a failure to bind here
  // lies in the binding step and not in the availability rules.
  scoped_refptr<Extension> ui = MakeExtension(Ext::kUi);
  std::string error;
  std::unique_ptr<APIBinding> binding =
      APIBinding::Create("kestrelPrivate", ui.get(), kPrivileged, kWin, &error);
  // Stops the test at once when there is no binding, since the lines below dereference it.
  ASSERT_TRUE(binding) << error;
  EXPECT_EQ(binding->name(), "kestrelPrivate");
  // Compares addresses, not contents: the binding must refer to the very schema that GetSchema
  // returns and not to a copy of it.
  EXPECT_EQ(&binding->schema(), ExtensionAPI::GetSchema("kestrelPrivate"));
  EXPECT_EQ(*binding->schema().FindString("namespace"), "kestrelPrivate");

  // Builds the call createSocket(url, options, callback): a string, a dictionary and a function,
  // in the order the schema expects.
  std::vector<CallArgument> arguments;
  arguments.emplace_back(base::Value("wss://a.test/"));
  base::Value::Dict options;
  options.Set("partitionId", "p1");
  arguments.emplace_back(base::Value(std::move(options)));
  arguments.push_back(CallArgument::Function());
  base::Value::List json;
  bool has_callback = false;
  // On success the plain values land in `json` and the function is reported through `has_callback`
  // only. Three arguments go in, so two values come out.
  EXPECT_TRUE(binding->ParseCall("createSocket", arguments, true, &json,
                                 &has_callback, &error))
      << error;
  EXPECT_TRUE(has_callback);
  EXPECT_EQ(json.size(), 2u);

  // Dropping the first argument moves the dictionary into the place of the url. The url can't be
  // skipped, so the call fails on the type of that parameter and the message names it.
  arguments.erase(arguments.begin());
  EXPECT_FALSE(binding->ParseCall("createSocket", arguments, true, &json,
                                  &has_callback, &error));
  EXPECT_EQ(error,
            "Error in invocation of kestrelPrivate.createSocket: Error at "
            "parameter 'url': Invalid type: expected string, found object.");
  // One letter too many in the function name. The lookup fails by name, so the empty argument list
  // plays no part in the message.
  EXPECT_FALSE(binding->ParseCall("createSockets", {}, true, &json,
                                  &has_callback, &error));
  EXPECT_EQ(error, "'kestrelPrivate' has no function 'createSockets'.");

  // The response is a list of the values passed to the callback, here a single string. It is
  // checked against the same function's schema entry as the call.
  base::Value::List answer;
  answer.Append("wss://a.test/?__kestrel_token=t");
  EXPECT_TRUE(binding->ValidateResponse("createSocket", answer, &error));

  // Another extension may not bind it.
  scoped_refptr<Extension> other = MakeExtension(Ext::kUnpacked);
  // Removes the text of the failed call above, so the message compared next can only come from
  // Create.
  error.clear();
  EXPECT_FALSE(APIBinding::Create("kestrelPrivate", other.get(), kPrivileged,
                                  kWin, &error));
  EXPECT_EQ(error,
            "'kestrelPrivate' is not allowed for specified extension "
            "ID.");
  // Here the UI extension itself is refused, by platform. The error string still holds the
  // previous refusal, so the comparison passes only if Create overwrites it.
  EXPECT_FALSE(APIBinding::Create("kestrelMcpPrivate", ui.get(), kPrivileged,
                                  kDidiveOS, &error));
  EXPECT_EQ(error,
            "'kestrelMcpPrivate' is not allowed for specified platform.");
}

// Looks up one product API and one engine API through the same two functions, then names that
// neither knows.
TEST_F(KestrelApiAvailabilityTest, SchemasOfBothTables) {
  EXPECT_TRUE(ExtensionAPI::IsSchemaGenerated("kestrelMcpPrivate"));
  EXPECT_TRUE(ExtensionAPI::IsSchemaGenerated("runtime"));
  EXPECT_FALSE(ExtensionAPI::IsSchemaGenerated("kestrelApp"));
  const base::Value::Dict* runtime = ExtensionAPI::GetSchema("runtime");
  // Needed before the dereference on the next line; a null schema ends the test here instead of
  // crashing it.
  ASSERT_TRUE(runtime);
  EXPECT_EQ(*runtime->FindString("namespace"), "runtime");
  // A second lookup must return the same object, which the address comparison in the binding test
  // relies on too.
  EXPECT_EQ(ExtensionAPI::GetSchema("runtime"), runtime);
  // An unknown name and an empty one both give null, so a caller has to check the result before
  // using it.
  EXPECT_FALSE(ExtensionAPI::GetSchema("kestrelApp"));
  EXPECT_FALSE(ExtensionAPI::GetSchema(""));
}

}  // namespace
}  // namespace extensions
