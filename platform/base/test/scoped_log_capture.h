#ifndef BASE_TEST_SCOPED_LOG_CAPTURE_H_
#define BASE_TEST_SCOPED_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "base/logging.h"

namespace base::test {

// Takes every log message that is written, instead of stderr, for the
// object's lifetime; fatal ones go to stderr as well. One at a time.
// Messages the minimum log level holds back are never written and so never
// seen here.
class ScopedLogCapture {
 public:
  struct Message {
    logging::LogSeverity severity;
    // As the writer gave it (LOG passes __FILE__).
    std::string file;
    int line;
    // The text after the "[SEVERITY:file(line)] " prefix, without the line
    // break that ends every message.
    std::string text;
  };

  ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  ~ScopedLogCapture();

  static ScopedLogCapture* current();

  const std::vector<Message>& messages() const { return messages_; }
  void Clear() { messages_.clear(); }

 private:
  static bool OnMessage(logging::LogSeverity severity,
                        const char* file,
                        int line,
                        size_t message_start,
                        const std::string& str);

  logging::LogMessageHandlerFunction previous_;
  std::vector<Message> messages_;
};

}  // namespace base::test

#endif  // BASE_TEST_SCOPED_LOG_CAPTURE_H_
