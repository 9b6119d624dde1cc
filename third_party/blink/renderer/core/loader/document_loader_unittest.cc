/*
 * Checks which origins get the AI trials and in which order the trials reach a window's context.
 * Each test replaces the process's command line through a scoped helper, which puts the old one
 * back at the end, and then asks about origins parsed from URLs. Most of the tests ask only for
 * the yes or no answer; the last two run the commit step and the gate against contexts and compare
 * the enabled lists. The command line is shared by the whole process, so the helper has to be in
 * place before the first question.
 */
#include "third_party/blink/renderer/core/loader/document_loader.h"

#include <string>
#include <vector>

#include "base/command_line.h"
#include "didive/common/kestrel_constants.h"
#include "gtest/gtest.h"
#include "third_party/blink/renderer/core/origin_trials/origin_trial_context.h"
#include "url/origin.h"

namespace blink {
namespace {

// Spelled out here instead of built from the header's list, so that a change to the names or their
// order there fails a test.
const std::vector<std::string> kAiTrials = {
    "AIProofreaderAPI", "AIWriterAPI", "AIRewriterAPI", "AIPromptAPIParams"};

// Sets the process's command line for one test; "" gives no switch at all.
class ScopedTrialOriginsSwitch {
 public:
  explicit ScopedTrialOriginsSwitch(const char* value) {
    // ForCurrentProcess needs an initialized command line, so this has to come before the copy
    // below.
    if (!base::CommandLine::InitializedForCurrentProcess())
      base::CommandLine::Init(0, nullptr);
    saved_ = *base::CommandLine::ForCurrentProcess();
    Set(value);
  }
  ~ScopedTrialOriginsSwitch() {
    *base::CommandLine::ForCurrentProcess() = saved_;
  }

  // A null value leaves the switch out, while "" passes it with an empty value. The whole line is
  // replaced, so switches given to the test program do not reach the code under test.
  static void Set(const char* value) {
    // The first element is taken as the program name, so the switch has to come second.
    base::CommandLine::StringVector argv = {Native("renderer")};
    if (value)
      argv.push_back(
          Native(std::string("--kestrel-local-ai-trial-origins=") + value));
    *base::CommandLine::ForCurrentProcess() = base::CommandLine(argv);
  }

 private:
  // Command-line strings are wide on Windows. Copying character by character fits either type as
  // long as the text is ASCII.
  static base::CommandLine::StringType Native(const std::string& ascii) {
    return base::CommandLine::StringType(ascii.begin(), ascii.end());
  }

  base::CommandLine saved_{base::CommandLine::StringVector()};
};

// An empty path gives the bare scheme and host, the form in which a switch entry names an
// extension's origin.
std::string ExtensionUrl(const std::string& id, const std::string& path) {
  return "didive-extension://" + id + path;
}

// The UI extension id with its last letter changed.
std::string OtherExtensionId() {
  std::string id = kestrel::kUiExtensionId;
  // Whatever the last letter is, the result differs from the real id and keeps its length.
  id.back() = id.back() == 'a' ? 'b' : 'a';
  return id;
}

TEST(AiTrialOriginGateTest, ProductOriginsWithoutSwitch) {
  ScopedTrialOriginsSwitch no_switch(nullptr);
  const std::string domain = kestrel::kProductWebDomain;
  const struct {
    std::string url;
    bool qualifies;
  } cases[] = {
      {ExtensionUrl(kestrel::kUiExtensionId, "/ui-main-panel/index.html"),
       true},
      {ExtensionUrl(kestrel::kUiExtensionId, "/"), true},
      {ExtensionUrl(OtherExtensionId(), "/ui-main-panel/index.html"), false},
      // The id as the host of a web page is not the extension.
      {"https://" + std::string(kestrel::kUiExtensionId) + "/", false},
      {"https://" + domain + "/", true},
      {"http://" + domain + ":8080/a", true},
      {"https://www." + domain + "/", true},
      {"https://a.b." + domain + "/", true},
      // Near misses.
      {"https://x" + domain + "/", false},
      {"https://" + domain + ".evil.test/", false},
      {"https://" + domain + "x/", false},
      {"https://" + domain + "./", false},
      {"https://localhost/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const url::Origin origin = url::Origin::Create(c.url);
    // An opaque origin would be refused at once, and a row that expects false would then pass for
    // the wrong reason.
    ASSERT_FALSE(origin.opaque());
    EXPECT_EQ(IsKestrelAiTrialOrigin(origin), c.qualifies);
  }
}

TEST(AiTrialOriginGateTest, SwitchEntriesMatchSerializationOrHost) {
  const std::string other_extension = ExtensionUrl(OtherExtensionId(), "");
  // The stray spaces, the tab, the empty entry and the trailing comma are deliberate. After
  // trimming, three names remain: an origin with a port, a bare host and an extension's origin.
  const std::string value =
      " https://app.test:8443 ,, localhost ,\t" + other_extension + " ,";
  ScopedTrialOriginsSwitch trial_origins(value.c_str());
  const struct {
    std::string url;
    bool qualifies;
  } cases[] = {
      {"https://app.test:8443/page", true},
      {"https://APP.test:8443/", true},
      {"https://app.test/", false},      // default port: another origin
      {"http://app.test:8443/", false},  // another scheme
      {"https://www.app.test:8443/", false},
      {"http://localhost:3000/", true},  // a bare host names every origin
      {"https://localhost/", true},
      {"https://localhost.test/", false},
      {"https://sub.localhost/", false},
      {other_extension + "/index.html", true},
      {"https://unrelated.test/", false},
  };
  // Parsing lower-cases the host, which is why the row with "APP.test" matches the lower-case
  // entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsKestrelAiTrialOrigin(url::Origin::Create(c.url)), c.qualifies);
  }
}

TEST(AiTrialOriginGateTest, SwitchComparisonsAreExact) {
  for (const char* value :
       {"HTTPS://APP.TEST:8443", "https://app.test:8443/", "app.test:8443",
        "APP.TEST", "https://app.test:443", "app", "*.test"}) {
    SCOPED_TRACE(value);
    ScopedTrialOriginsSwitch trial_origins(value);
    EXPECT_FALSE(
        IsKestrelAiTrialOrigin(url::Origin::Create("https://app.test:8443/")));
    EXPECT_FALSE(
        IsKestrelAiTrialOrigin(url::Origin::Create("https://app.test/")));
  }
}

TEST(AiTrialOriginGateTest, EmptySwitchQualifiesNothing) {
  // The first value stops at the empty check; the others split into entries that are empty once
  // trimmed.
  for (const char* value : {"", " ", " , ,,", "\t"}) {
    SCOPED_TRACE(value);
    ScopedTrialOriginsSwitch trial_origins(value);
    EXPECT_FALSE(
        IsKestrelAiTrialOrigin(url::Origin::Create("https://a.test/")));
  }
}

TEST(AiTrialOriginGateTest, OpaqueOriginNeverQualifies) {
  // "null" is how an opaque origin serializes.
  ScopedTrialOriginsSwitch trial_origins("null, ,data:,about:blank");
  for (const url::Origin& origin :
       {url::Origin(), url::Origin::Create("data:text/html,hi"),
        url::Origin::Create("about:blank")}) {
    // Makes sure that the origin really is opaque, so that the refusal below comes from that rule.
    // The switch names "null" to tempt the comparison.
    EXPECT_TRUE(origin.opaque());
    EXPECT_FALSE(IsKestrelAiTrialOrigin(origin));
  }
}

TEST(AiTrialOriginGateTest, CommitEnablesTrialsAfterTheNavigationsOwn) {
  ScopedTrialOriginsSwitch no_switch(nullptr);
  const url::Origin product =
      url::Origin::Create("https://" + std::string(kestrel::kProductWebDomain));

  OriginTrialContext context;
  // "AIWriterAPI" is also one of the AI trials, to show what happens to a duplicate.
  DocumentLoader loader({"SomeTrial", "AIWriterAPI"});
  loader.CreateParserPostCommit(&product, &context);
  // The duplicate keeps the place the navigation gave it, and the gate's pass adds only the other
  // three.
  const std::vector<std::string> expected = {
      "SomeTrial", "AIWriterAPI", "AIProofreaderAPI", "AIRewriterAPI",
      "AIPromptAPIParams"};
  EXPECT_EQ(context.enabled_trials(), expected);
  // The navigation's trials, then the newly enabled AI trials.
  EXPECT_EQ(context.feature_installations(), 2);

  const url::Origin other = url::Origin::Create("https://a.test");
  OriginTrialContext plain;
  // The same loader commits a second time, which shows that the first commit did not use up its
  // own list.
  loader.CreateParserPostCommit(&other, &plain);
  EXPECT_EQ(plain.enabled_trials(),
            (std::vector<std::string>{"SomeTrial", "AIWriterAPI"}));

  OriginTrialContext no_origin;
  // With no trials of its own and no origin, the commit step still runs but installs nothing.
  DocumentLoader({}).CreateParserPostCommit(nullptr, &no_origin);
  EXPECT_TRUE(no_origin.enabled_trials().empty());
  EXPECT_EQ(no_origin.feature_installations(), 0);
}

TEST(AiTrialOriginGateTest, SwitchIsReadAtEveryCommit) {
  ScopedTrialOriginsSwitch trial_origins("a.test");
  const url::Origin origin = url::Origin::Create("https://a.test/");
  OriginTrialContext first;
  // Calls the gate without a loader, so the list holds the AI trials alone.
  AiTrialOriginGate(&origin, &first);
  EXPECT_EQ(first.enabled_trials(), kAiTrials);

  // Changes the line while the helper is alive; its destructor still restores the one saved before
  // the test. A fresh context is needed below because the first keeps its trials.
  ScopedTrialOriginsSwitch::Set("b.test");
  OriginTrialContext second;
  AiTrialOriginGate(&origin, &second);
  EXPECT_TRUE(second.enabled_trials().empty());
}

}  // namespace
}  // namespace blink
