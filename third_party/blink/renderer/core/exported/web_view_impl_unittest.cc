/*
 * Checks how web preferences and the blink-settings switch combine in a page's settings, and how
 * often those settings are written. Each test installs a command line, makes a garbage-collected
 * page, wraps it in a WebViewImpl, sends preferences and reads the settings back. One test runs a
 * table of parsing and override cases, one counts stores, and one takes its preferences from
 * serialized bytes. GrammarSettings is the common shape: Prefs turns it into preferences, and Read
 * fills it from the page.
 */
#include "third_party/blink/renderer/core/exported/web_view_impl.h"

#include "third_party/blink/public/mojom/webpreferences/web_preferences_mojom_serialization.h"

#include <optional>
#include <string>
#include <vector>

#include "base/test/scoped_command_line.h"
#include "gtest/gtest.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/page/page.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"

namespace blink {
namespace {

// The defaults here must match those of a fresh page, because {} in the tests stands for untouched
// settings.
struct GrammarSettings {
  bool assistant = false;
  int32_t action = 0;
  bool indicator = false;
  // The defaulted comparison covers every field, so a field added later is compared without
  // further work.
  friend bool operator==(const GrammarSettings&,
                         const GrammarSettings&) = default;
};

// Lets gtest print readable values when an EXPECT_EQ on two GrammarSettings fails.
std::ostream& operator<<(std::ostream& os, const GrammarSettings& s) {
  return os << "{assistant " << s.assistant << ", action " << s.action
            << ", indicator " << s.indicator << "}";
}

// The initializers are positional, so they must follow the field order of GrammarSettings.
GrammarSettings Read(const Settings& settings) {
  return {settings.GetKestrelGrammarAssistantEnabled(),
          settings.GetKestrelGrammarMarkerAction(),
          settings.GetKestrelGrammarShowIndicator()};
}

// Preferences other than these three keep their defaults.
web_pref::WebPreferences Prefs(const GrammarSettings& s) {
  web_pref::WebPreferences prefs;
  prefs.kestrel_grammar_assistant_enabled = s.assistant;
  prefs.kestrel_grammar_marker_action = s.action;
  prefs.kestrel_grammar_show_indicator = s.indicator;
  return prefs;
}

class WebViewImplTest : public testing::Test {
 protected:
  // Runs after the test body has ended, so the local views, and the Persistent handles they hold
  // on their pages, are already gone when the heap is emptied.
  ~WebViewImplTest() override { ThreadHeap::Current().DestroyAllForTesting(); }
};

struct ApplyCase {
  const char* name;
  // The blink-settings switch's value; none without the switch.
  std::optional<std::string> blink_settings;
  GrammarSettings sent;
  // What the page must hold after the preferences and then the switch have been applied.
  GrammarSettings expected;
};

TEST_F(WebViewImplTest, PreferencesThenSwitchOverrides) {
  // In "hover over what is sent", the preferences write action 1 and the switch then writes 2,
  // while the other two fields stay as sent. In "too large", the parser's 0 still replaces the
  // sent 1, so an unusable number is not the same as an absent item. The smallest value is spelled
  // as a subtraction because 2147483648 does not fit in an int.
  const ApplyCase cases[] = {
      {"defaults", std::nullopt, {}, {}},
      {"action 5 stays 5", std::nullopt, {true, 5, false}, {true, 5, false}},
      {"as sent", std::nullopt, {true, 3, true}, {true, 3, true}},
      {"name alone is true",
       "kestrelGrammarAssistantEnabled",
       {},
       {true, 0, false}},
      {"empty value is true",
       "kestrelGrammarShowIndicator=",
       {},
       {false, 0, true}},
      {"True is false",
       "kestrelGrammarAssistantEnabled=True",
       {true, 0, false},
       {}},
      {"1 is false", "kestrelGrammarAssistantEnabled=1", {true, 0, false}, {}},
      {"true=x is false",
       "kestrelGrammarAssistantEnabled=true=x",
       {true, 0, false},
       {}},
      {"digits then junk",
       "kestrelGrammarMarkerAction= 3xyz",
       {},
       {false, 3, false}},
      {"no digits",
       "kestrelGrammarMarkerAction=abc",
       {true, 2, false},
       {true, 0, false}},
      {"sign alone", "kestrelGrammarMarkerAction=-", {false, 2, false}, {}},
      {"plus sign and tab",
       "kestrelGrammarMarkerAction=\t+4",
       {},
       {false, 4, false}},
      {"negative", "kestrelGrammarMarkerAction=-7", {}, {false, -7, false}},
      {"largest",
       "kestrelGrammarMarkerAction=2147483647",
       {},
       {false, 2147483647, false}},
      {"smallest",
       "kestrelGrammarMarkerAction=-2147483648",
       {},
       {false, -2147483647 - 1, false}},
      {"too large",
       "kestrelGrammarMarkerAction=2147483648",
       {false, 1, false},
       {}},
      {"far too large",
       "kestrelGrammarMarkerAction=99999999999999999999",
       {false, 1, false},
       {}},
      {"hover over what is sent",
       "kestrelGrammarMarkerAction=2",
       {true, 1, true},
       {true, 2, true}},
      {"items, empty ones and unknown names",
       ",,kestrelGrammarShowIndicator=true,,unknownSetting=1,"
       "kestrelGrammarAssistantEnabled",
       {},
       {true, 0, true}},
      {"names are case-sensitive",
       "KestrelGrammarAssistantEnabled,kestrelgrammarmarkeraction=3",
       {},
       {}},
      {"last item wins",
       "kestrelGrammarMarkerAction=1,kestrelGrammarMarkerAction=3",
       {},
       {false, 3, false}},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> switches;
    if (c.blink_settings)
      switches.push_back(std::string(kBlinkSettingsSwitch) + "=" +
                         *c.blink_settings);
    // Must be in place before SetWebPreferences, which reads the command line on each call.
    base::test::ScopedCommandLine command_line(switches);
    // A new page for each case starts from default settings, so nothing carries over from the
    // previous case.
    Page* page = MakeGarbageCollected<Page>();
    WebViewImpl web_view(page);
    web_view.SetWebPreferences(Prefs(c.sent));
    EXPECT_EQ(Read(page->GetSettings()), c.expected);

    // The same preferences again store nothing. Where the switch overrides
    // them, each application writes the sent value and then the switch's
    // again; readers only ever see the switch's.
    int stores = page->GetSettings().store_count();
    web_view.SetWebPreferences(Prefs(c.sent));
    // Equality stands in for "the switch changed nothing", which holds for the cases above. A case
    // whose switch moved a value and then moved it back would end up equal and still add stores.
    if (c.expected == c.sent) {
      EXPECT_EQ(page->GetSettings().store_count(), stores);
    }
    EXPECT_EQ(Read(page->GetSettings()), c.expected);
  }
}

TEST_F(WebViewImplTest, WritesOnlyWhatChanges) {
  // With no switch given, the store counts below come from the preferences and the direct setters
  // alone.
  base::test::ScopedCommandLine command_line({});
  Page* page = MakeGarbageCollected<Page>();
  WebViewImpl web_view(page);
  EXPECT_EQ(Read(page->GetSettings()), GrammarSettings());
  // Default preferences equal the page's defaults, so nothing is stored.
  web_view.SetWebPreferences(Prefs({}));
  EXPECT_EQ(page->GetSettings().store_count(), 0);
  web_view.SetWebPreferences(Prefs({true, 0, false}));
  EXPECT_EQ(page->GetSettings().store_count(), 1);
  // Action and indicator change while assistant stays true, which adds two stores to the one
  // before.
  web_view.SetWebPreferences(Prefs({true, 2, true}));
  EXPECT_EQ(page->GetSettings().store_count(), 3);

  // The public setters forward, also writing only on change.
  WebSettings* settings = web_view.SettingsImpl();
  settings->SetKestrelGrammarMarkerAction(2);
  settings->SetKestrelGrammarShowIndicator(true);
  EXPECT_EQ(page->GetSettings().store_count(), 3);
  // This goes straight to the page settings and leaves the view's kept preferences alone, where
  // assistant is still true.
  settings->SetKestrelGrammarAssistantEnabled(false);
  EXPECT_EQ(page->GetSettings().store_count(), 4);
  EXPECT_EQ(Read(page->GetSettings()), (GrammarSettings{false, 2, true}));
  // The record the view keeps is what the browser sent.
  EXPECT_TRUE(web_view.GetWebPreferences().kestrel_grammar_show_indicator);
}

TEST_F(WebViewImplTest, BadgeBitAloneFromTheWire) {
  base::test::ScopedCommandLine command_line({});
  web_pref::WebPreferences sent;
  std::vector<uint8_t> bytes = mojom::WebPreferencesWriter::Write(sent);
  // Changes one byte of an otherwise default record; the indicator must then be the only one of
  // the three settings to differ from its default. The index is unchecked, so the record must be
  // at least 91 bytes long.
  bytes[0x5a] = 0x80;
  std::optional<web_pref::WebPreferences> received =
      mojom::WebPreferencesReader::Read(bytes);
  // Stops the test here if the reader rejects the bytes, since received is dereferenced below.
  ASSERT_TRUE(received);
  Page* page = MakeGarbageCollected<Page>();
  WebViewImpl web_view(page);
  web_view.SetWebPreferences(*received);
  EXPECT_EQ(Read(page->GetSettings()), (GrammarSettings{false, 0, true}));
}

}  // namespace
}  // namespace blink
