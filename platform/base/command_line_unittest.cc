/*
 * Checks how CommandLine splits arguments, reads switch values and guards the process-wide
 * instance. FPL() gives literals the platform's character type, so the same tables serve each
 * platform, and #if blocks hold what differs: the "/" prefix, the case of names and where Init()
 * gets its arguments. The last test is the one that touches global state, so it resets that state
 * at its start and its end.
 */
#include "base/command_line.h"

#include <string>

#include "base/files/file_path.h"
#include "gtest/gtest.h"

#define FPL(x) FILE_PATH_LITERAL(x)

namespace base {
namespace {

using StringVector = CommandLine::StringVector;

TEST(CommandLineTest, SplitsSwitchesFromPositionalArguments) {
  // `args` must match exactly and in order, while `switches` lists names that have to be present
  // and would not reveal an extra one.
  struct Case {
    StringVector argv;
    StringVector args;
    std::vector<std::string> switches;
  };
  const Case kCases[] = {
      {{FPL("prog"), FPL("C:\\x\\client.json"), FPL("--foo")},
       {FPL("C:\\x\\client.json")},
       {"foo"}},
      {{FPL("prog"), FPL("-v"), FPL("path")}, {FPL("path")}, {"v"}},
      {{FPL("prog"), FPL("a"), FPL("b")}, {FPL("a"), FPL("b")}, {}},
      // Positional arguments keep their order around switches.
      {{FPL("prog"), FPL("b"), FPL("--x"), FPL("a"), FPL("-y"), FPL("c")},
       {FPL("b"), FPL("a"), FPL("c")},
       {"x", "y"}},
      // A prefix alone is a switch with an empty name, and "--" does not
      // end the switches.
      {{FPL("prog"), FPL("-"), FPL("a"), FPL("--"), FPL("--z")},
       {FPL("a")},
       {"", "z"}},
      {{FPL("prog"), FPL("-")}, {}, {""}},
      {{FPL("prog"), FPL("--")}, {}, {""}},
      {{FPL("prog")}, {}, {}},
  };
  for (const Case& c : kCases) {
    const CommandLine cl(c.argv);
    EXPECT_EQ(c.argv, cl.argv());
    EXPECT_EQ(c.args, cl.GetArgs());
    for (const std::string& name : c.switches)
      EXPECT_TRUE(cl.HasSwitch(name)) << name;
    // Neither the program nor a positional argument may end up as a switch; "a" is positional in
    // some rows and absent from the others.
    EXPECT_FALSE(cl.HasSwitch("prog"));
    EXPECT_FALSE(cl.HasSwitch("a"));
    EXPECT_EQ(FilePath(FPL("prog")), cl.GetProgram());
  }
  // With no argv[0] to read, the program is an empty path.
  EXPECT_TRUE(CommandLine(StringVector()).GetProgram().empty());
}

TEST(CommandLineTest, SwitchValues) {
  // One switch for each form: a value, an empty value, no '=', a second '=' in the value, a
  // repeated name, and a value under an empty name.
  const CommandLine cl({FPL("prog"), FPL("--name=value"), FPL("--empty="),
                        FPL("--bare"), FPL("-k=a=b"), FPL("--twice=1"),
                        FPL("--twice=2"), FPL("--=anonymous")});
  EXPECT_EQ("value", cl.GetSwitchValueASCII("name"));
  EXPECT_EQ(FPL("value"), cl.GetSwitchValueNative("name"));
  EXPECT_TRUE(cl.HasSwitch("empty"));
  EXPECT_EQ("", cl.GetSwitchValueASCII("empty"));
  EXPECT_TRUE(cl.HasSwitch("bare"));
  EXPECT_EQ("", cl.GetSwitchValueASCII("bare"));
  EXPECT_EQ("a=b", cl.GetSwitchValueASCII("k"));
  EXPECT_EQ("2", cl.GetSwitchValueASCII("twice"));
  EXPECT_FALSE(cl.HasSwitch("missing"));
  // An absent switch reads the same as "--empty=" and "--bare", so only HasSwitch() can tell them
  // apart.
  EXPECT_EQ("", cl.GetSwitchValueASCII("missing"));
  EXPECT_EQ(FPL(""), cl.GetSwitchValueNative("missing"));
  EXPECT_FALSE(cl.HasSwitch("name=value"));
  // Even "--=anonymous" counts as a switch, one with an empty name, so nothing is left over as
  // positional.
  EXPECT_TRUE(cl.GetArgs().empty());
}

TEST(CommandLineTest, NonASCIIValueIsOnlyNative) {
#if defined(_WIN32)
  // The same text in each platform's encoding: the second letter is one wide character, U+00FC,
  // here and two UTF-8 bytes, c3 bc, below.
  const CommandLine::StringType value = L"J\u00fcrgen";
#else
  const CommandLine::StringType value = "J\xc3\xbcrgen";
#endif
  const CommandLine cl({FPL("prog"), FPL("--user=") + value});
  EXPECT_TRUE(cl.HasSwitch("user"));
  // The ASCII letters around the one non-ASCII character are not returned either; the result is
  // all or nothing.
  EXPECT_EQ("", cl.GetSwitchValueASCII("user"));
  EXPECT_EQ(value, cl.GetSwitchValueNative("user"));
}

TEST(CommandLineTest, PlatformSwitchRules) {
  const CommandLine cl({FPL("prog"), FPL("/flag"), FPL("--MixedCase=Value")});
  // A slash alone: a switch with an empty name on Windows only.
  const CommandLine slash({FPL("prog"), FPL("/")});
#if defined(_WIN32)
  EXPECT_TRUE(cl.HasSwitch("flag"));
  EXPECT_TRUE(cl.GetArgs().empty());
  EXPECT_TRUE(slash.HasSwitch(""));
  EXPECT_TRUE(slash.GetArgs().empty());
  // Names ignore case; values keep it.
  EXPECT_TRUE(cl.HasSwitch("mixedcase"));
  // The name asked for is lower-cased like the stored one, so the caller's spelling does not
  // matter.
  EXPECT_TRUE(cl.HasSwitch("MIXEDCASE"));
  EXPECT_EQ("Value", cl.GetSwitchValueASCII("mixedcase"));
#else
  EXPECT_FALSE(cl.HasSwitch("flag"));
  // Here "/" is no switch prefix, so an absolute path can be passed as a positional argument.
  EXPECT_EQ(StringVector{"/flag"}, cl.GetArgs());
  EXPECT_FALSE(slash.HasSwitch(""));
  EXPECT_EQ(StringVector{"/"}, slash.GetArgs());
  EXPECT_TRUE(cl.HasSwitch("MixedCase"));
  EXPECT_FALSE(cl.HasSwitch("mixedcase"));
  EXPECT_EQ("Value", cl.GetSwitchValueASCII("MixedCase"));
#endif
}

TEST(CommandLineTest, CurrentProcess) {
  // A command line may already be set up in this process, and Init() below would then return
  // false.
  CommandLine::Reset();
  EXPECT_FALSE(CommandLine::InitializedForCurrentProcess());

  const char* const argv[] = {"prog", "--first", "pos"};
  ASSERT_TRUE(CommandLine::Init(3, argv));
  EXPECT_TRUE(CommandLine::InitializedForCurrentProcess());
  const char* const other[] = {"other", "--second"};
  // Refused without touching the first instance. Off Windows, the checks for "prog" and "first"
  // below confirm that the first arguments are still there.
  EXPECT_FALSE(CommandLine::Init(2, other));

  const CommandLine* cl = CommandLine::ForCurrentProcess();
  ASSERT_TRUE(cl);
  EXPECT_FALSE(cl->HasSwitch("second"));
#if defined(_WIN32)
  // The real command line of this test program, not `argv`.
  EXPECT_FALSE(cl->GetProgram().empty());
  EXPECT_FALSE(cl->HasSwitch("first"));
#else
  EXPECT_EQ(FilePath("prog"), cl->GetProgram());
  EXPECT_TRUE(cl->HasSwitch("first"));
  EXPECT_EQ(StringVector{"pos"}, cl->GetArgs());
#endif

  // Deletes the object `cl` points to, so `cl` must not be used from here on.
  CommandLine::Reset();
  EXPECT_FALSE(CommandLine::InitializedForCurrentProcess());
  ASSERT_TRUE(CommandLine::Init(2, other));
  // Leaves no instance behind for tests that run later in the same process.
  CommandLine::Reset();
}

}  // namespace
}  // namespace base
