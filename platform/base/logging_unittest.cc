/*
 * Checks the level and verbosity thresholds through a handler that captures messages in the
 * running test's vector, and checks that the operands of switched-off messages are not evaluated.
 */
#include "base/logging.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace logging {
namespace {

std::vector<std::string>* g_messages = nullptr;

bool Capture(LogSeverity severity,
             const char* file,
             int line,
             size_t message_start,
             const std::string& str) {
  // Drops the prefix, so the expectations do not depend on the file name or line number.
  g_messages->push_back(std::to_string(severity) + " " +
                        str.substr(message_start));
  return true;
}

class LoggingTest : public testing::Test {
 protected:
  void SetUp() override {
    g_messages = &messages_;
    SetLogMessageHandler(&Capture);
  }
  void TearDown() override {
    SetLogMessageHandler(nullptr);
    SetMinLogLevel(LOGGING_INFO);
    SetVlogLevel(0);
    g_messages = nullptr;
  }
  std::vector<std::string> messages_;
};

TEST_F(LoggingTest, ThresholdsDecideWhatIsWrittenAndFormatted) {
  int formatted = 0;
  auto count = [&formatted] {
    ++formatted;
    return "x";
  };
  SetMinLogLevel(LOGGING_ERROR);
  LOG(INFO) << count();
  LOG(WARNING) << count();
  LOG(ERROR) << "kept " << 1;
  VLOG(1) << count();
  SetVlogLevel(1);
  // Passes despite the ERROR minimum, since VLOG tests only the verbosity; its severity is -1, the
  // negated level.
  VLOG(1) << "verbose";
  VLOG(2) << count();
  EXPECT_EQ(0, formatted);
  EXPECT_EQ((std::vector<std::string>{"2 kept 1\n", "-1 verbose\n"}),
            messages_);
}

}  // namespace
}  // namespace logging
