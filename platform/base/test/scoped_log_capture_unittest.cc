/*
 * Writes one message below the minimum level and two that pass it, then checks what the capture
 * kept, that Clear empties it and that no capture is current once it is gone.
 */
#include "base/test/scoped_log_capture.h"

#include "base/logging.h"
#include "gtest/gtest.h"

namespace base::test {
namespace {

TEST(ScopedLogCaptureTest, KeepsWhatIsWrittenWithoutPrefixOrLineBreak) {
  // The level is process-wide, so it is put back at the end for other tests.
  const logging::LogSeverity min_level = logging::GetMinLogLevel();
  logging::SetMinLogLevel(logging::LOGGING_WARNING);
  {
    ScopedLogCapture capture;
    EXPECT_EQ(&capture, ScopedLogCapture::current());
    LOG(INFO) << "held back";
    // Has to stay directly above the LOG statement whose line it computes.
    const int warning_line = __LINE__ + 1;
    LOG(WARNING) << "first";
    {
      // The temporary is destroyed at the end of the statement, which writes the message.
      logging::LogMessage("some/dir/file.cc", 17, logging::LOGGING_ERROR)
              .stream()
          << "\ntwo\nlines";
    }
    // Stops the test here on a wrong count, as the checks below index both entries.
    ASSERT_EQ(2u, capture.messages().size());
    EXPECT_EQ(logging::LOGGING_WARNING, capture.messages()[0].severity);
    EXPECT_EQ("first", capture.messages()[0].text);
    EXPECT_EQ(warning_line, capture.messages()[0].line);
    EXPECT_EQ(logging::LOGGING_ERROR, capture.messages()[1].severity);
    EXPECT_EQ("some/dir/file.cc", capture.messages()[1].file);
    EXPECT_EQ(17, capture.messages()[1].line);
    EXPECT_EQ("\ntwo\nlines", capture.messages()[1].text);
    capture.Clear();
    EXPECT_TRUE(capture.messages().empty());
  }
  EXPECT_EQ(nullptr, ScopedLogCapture::current());
  logging::SetMinLogLevel(min_level);
}

}  // namespace
}  // namespace base::test
