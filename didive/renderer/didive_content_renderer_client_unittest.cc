/*
 * Starts the renderer client under chosen command-line switches, then checks the policies it
 * leaves in the page engine's scheme registry and which URLs web content may navigate to as a
 * result. The feature list and the scheme registry outlive a single client, so StartRenderer sets
 * up both for each run and TearDown clears both after each test. The features have to be in place
 * before the client starts, because one of them decides whether the product's scheme is
 * registered.
 */
#include "didive/renderer/didive_content_renderer_client.h"

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/feature_list.h"
#include "gtest/gtest.h"
#include "third_party/blink/renderer/platform/weborigin/console_message_recorder.h"
#include "third_party/blink/renderer/platform/weborigin/scheme_registry.h"
#include "third_party/blink/renderer/platform/weborigin/web_navigation_policy.h"
#include "url/gurl.h"

namespace {

using blink::SchemeRegistry;

class DidiveContentRendererClientTest : public testing::Test {
 protected:
  void TearDown() override {
    SchemeRegistry::ResetForTesting();
    base::FeatureList::ClearForTesting();
  }

  // Starts a renderer with these switches, as the engine's start-up reads
  // the features from its command line.
  void StartRenderer(const std::vector<std::string>& switches) {
    // The first element takes the place of the program's name, which CommandLine does not read as
    // a switch.
    base::CommandLine::StringVector argv = {FILE_PATH_LITERAL("renderer")};
    for (const std::string& name : switches) {
      // An entry may carry a value: "disable-features=SomethingElse" becomes
      // "--disable-features=SomethingElse", which CommandLine splits at the equals sign.
      const std::string arg = "--" + name;
      // Copying character by character also works where command-line strings are wide; the
      // switches here are plain ASCII.
      argv.emplace_back(arg.begin(), arg.end());
    }
    const base::CommandLine command_line(argv);
    // A switch that was not given reads as an empty string, so without switches the features keep
    // their defaults.
    base::FeatureList::Init(
        command_line.GetSwitchValueASCII("enable-features"),
        command_line.GetSwitchValueASCII("disable-features"));
    // A test may start several renderers in a row. Without this reset, a case that disables the
    // feature would still find "kestrel" registered by the case before it.
    SchemeRegistry::ResetForTesting();
    DidiveContentRendererClient().RenderThreadStarted();
  }
};

TEST_F(DidiveContentRendererClientTest, EngineSchemes) {
  StartRenderer({});
  for (const char* scheme :
       {"didive-native", "didive-search", "didive-distiller"}) {
    SCOPED_TRACE(scheme);
    EXPECT_TRUE(SchemeRegistry::ShouldTreatURLSchemeAsDisplayIsolated(scheme));
    EXPECT_FALSE(SchemeRegistry::ShouldTreatURLSchemeAsDirectLaunch(scheme));
  }
  EXPECT_TRUE(SchemeRegistry::ShouldTreatURLSchemeAsNotAllowingJavascriptURLs(
      "didive-native"));
  EXPECT_FALSE(SchemeRegistry::ShouldTreatURLSchemeAsDisplayIsolated("https"));
  EXPECT_FALSE(
      SchemeRegistry::ShouldTreatURLSchemeAsDisplayIsolated("kestrel"));
}

TEST_F(DidiveContentRendererClientTest, NavigationToTheProductScheme) {
  struct Case {
    std::vector<std::string> switches;
    bool direct_launch;
  };
  // The feature is on unless disable-features names it. Its place in the comma-separated list does
  // not matter, and disabling another feature changes nothing.
  const Case kCases[] = {
      {{}, true},
      {{"enable-features=GoogleDidiveScheme"}, true},
      {{"disable-features=GoogleDidiveScheme"}, false},
      {{"disable-features=SomethingElse,GoogleDidiveScheme"}, false},
      {{"disable-features=SomethingElse"}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.switches));
    StartRenderer(c.switches);
    EXPECT_EQ(c.direct_launch,
              SchemeRegistry::ShouldTreatURLSchemeAsDirectLaunch("kestrel"));
    // One URL has no slashes and the other an uppercase scheme, which GURL lowers, so both must be
    // matched as "kestrel".
    for (const char* url : {"kestrel:open?tab=1", "KESTREL://settings"}) {
      SCOPED_TRACE(url);
      blink::ConsoleMessageRecorder console;
      EXPECT_EQ(!c.direct_launch,
                blink::CanNavigateFromWebContent(GURL(url), &console));
      if (c.direct_launch) {
        // Stops the test here on a wrong count, since the checks below index the first message.
        ASSERT_EQ(1u, console.messages().size());
        EXPECT_EQ(blink::ConsoleMessageLevel::kError,
                  console.messages()[0].level);
        EXPECT_EQ(
            "Not allowed to navigate to direct-launch scheme 'kestrel' from "
            "web contexts.",
            console.messages()[0].text);
      } else {
        EXPECT_TRUE(console.messages().empty());
      }
    }
  }
}

TEST_F(DidiveContentRendererClientTest, OtherSchemesNavigate) {
  StartRenderer({});
  // Here "kestrel" is only part of a host, a path, a longer scheme or a mail address, so nothing
  // matches it as a scheme. The didive URLs pass too: display isolation is not what this
  // navigation check refuses.
  for (const char* url :
       {"https://kestrel.example/", "http://example.com/kestrel:",
        "didive-search://local-ntp/", "didive-native://newtab/",
        "kestrels:open", "mailto:someone@kestrel.example", "about:blank"}) {
    SCOPED_TRACE(url);
    blink::ConsoleMessageRecorder console;
    EXPECT_TRUE(blink::CanNavigateFromWebContent(GURL(url), &console));
    EXPECT_TRUE(console.messages().empty());
  }
}

}  // namespace
