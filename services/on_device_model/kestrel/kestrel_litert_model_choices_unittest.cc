/*
 * Pins down the decisions of model creation with fixed inputs and expected results. The backend
 * and smoke-test rules are checked through tables, one row per case, while naming, logging and the
 * flag are checked by direct calls. The link counter and the GPU flag belong to the process and
 * are not reset here, so no expectation may depend on their starting value.
 */
#include "services/on_device_model/kestrel/kestrel_litert_model_choices.h"

#include <string>

#include "gtest/gtest.h"

namespace on_device_model::kestrel {
namespace {

TEST(KestrelModelChoicesTest, MainBackend) {
  struct Case {
    bool gpu, automatic, unusable;
    const char* backend;
    bool tentative;
    const char* log_line;
  } cases[] = {
      {false, false, false, "cpu", false, ""},
      {false, false, true, "cpu", false, ""},
      {true, false, false, "gpu", false,
       "[kestrel-grammar] GPU backend forced (--kestrel-local-ai-gpu)."},
      // A forced GPU is tried even after the GPU proved unusable, and wins
      // over the auto switch.
      {true, true, true, "gpu", false,
       "[kestrel-grammar] GPU backend forced (--kestrel-local-ai-gpu)."},
      {false, true, false, "gpu", true,
       "[kestrel-grammar] GPU backend tentative "
       "(--kestrel-local-ai-gpu-auto); will smoke-test."},
      {false, true, true, "cpu", false,
       "[kestrel-local-ai] GPU previously proved unusable this process; "
       "using CPU backend."},
  };
  for (const Case& c : cases) {
    // The trace prints the three inputs run together, so a failure in the auto-only row reads
    // "falsetruefalse".
    SCOPED_TRACE(testing::Message() << c.gpu << c.automatic << c.unusable);
    MainBackendChoice choice =
        ChooseMainBackend(c.gpu, c.automatic, c.unusable);
    EXPECT_EQ(choice.backend, c.backend);
    EXPECT_EQ(choice.tentative, c.tentative);
    EXPECT_EQ(choice.log_line, c.log_line);
  }
  EXPECT_EQ(ChooseVisionAudioBackend(true), "cpu");
  EXPECT_EQ(ChooseVisionAudioBackend(false), "");
}

// The rows fix both length limits from each side: four equal bytes fail and three pass, six digits
// fail and five pass. Spaces go before the count, so "12 34 56" is judged as the six bytes 123456.
TEST(KestrelModelChoicesTest, SmokeTestPassRule) {
  struct Case {
    std::string reply;
    bool passes;
  } cases[] = {
      {"", false},
      {"    ", false},         // Nothing but spaces.
      {" \t\v\f\r\n", false},  // Every kind of space.
      {"aaaa", false},         // One repeated byte.
      {"a a\na a", false},     // Repeated once the spaces are gone.
      {"aaa", true},           // Too short for the repetition test.
      {"abc", true},
      {"12345", true},  // Too short for the letter test.
      {"123456", false},
      {"12 34 56", false},
      {"12345\xC3\xA9", true},  // A byte of 0x80 or above counts.
      {"<pad><pad>", false},
      {"<pad> <pad>\n", false},
      {"12<pad>3", true},  // The marker itself holds letters.
      {"Hello there", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(GpuSmokeTestReplyPasses(c.reply), c.passes);
  }
}

TEST(KestrelModelChoicesTest, SmokeTestLogLineKeepsSixtyBytes) {
  EXPECT_EQ(GpuSmokeTestLogLine(true, "Hi"),
            "[kestrel-local-ai] GPU smoke-test passed: Hi");
  EXPECT_EQ(GpuSmokeTestLogLine(false, ""),
            "[kestrel-local-ai] GPU smoke-test FAILED -> falling back to "
            "CPU: ");
  // 59 + 2 = 61 bytes, one over the limit: the y is byte 60 and stays, the z is cut.
  std::string long_reply(59, 'x');
  long_reply += "yz";
  EXPECT_EQ(GpuSmokeTestLogLine(true, long_reply),
            "[kestrel-local-ai] GPU smoke-test passed: " +
                std::string(59, 'x') + "y");
}

TEST(KestrelModelChoicesTest, ModelLinks) {
  EXPECT_FALSE(ModelPathNeedsLink("C:\\models\\grammar.litertlm"));
  EXPECT_TRUE(ModelPathNeedsLink("C:\\models\\grammar.LITERTLM"));
  EXPECT_TRUE(ModelPathNeedsLink("C:\\models\\grammar.bin"));
  // The extension counts only at the very end of the path.
  EXPECT_TRUE(ModelPathNeedsLink("C:\\models\\grammar.litertlm.old"));
  EXPECT_EQ(ModelLinkName(1234, 0), "kestrel_grammar_model_1234_0.litertlm");
  // The largest uint32_t; a signed conversion would print -1 here.
  EXPECT_EQ(ModelLinkName(7, 4294967295u),
            "kestrel_grammar_model_7_4294967295.litertlm");
  // Compared with the number just taken and not with 0, since another test in the process may have
  // moved the counter.
  uint32_t first = NextModelLinkNumber();
  EXPECT_EQ(NextModelLinkNumber(), first + 1);
  EXPECT_EQ(StripExtendedLengthPrefix("\\\\?\\C:\\m\\a.bin"), "C:\\m\\a.bin");
  EXPECT_EQ(StripExtendedLengthPrefix("C:\\m\\a.bin"), "C:\\m\\a.bin");
  // Three characters, one short of the prefix, so nothing is cut.
  EXPECT_EQ(StripExtendedLengthPrefix("\\\\?"), "\\\\?");
}

// Marking twice shows that the second call does not toggle the flag. It is left set for tests that
// run later in the process.
TEST(KestrelModelChoicesTest, GpuUnusableFlagStaysSet) {
  MarkGpuUnusable();
  EXPECT_TRUE(GpuProvedUnusable());
  MarkGpuUnusable();
  EXPECT_TRUE(GpuProvedUnusable());
}

}  // namespace
}  // namespace on_device_model::kestrel
