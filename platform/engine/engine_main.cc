/*
 * Runs one child process of the engine from its command line and returns its exit code.
 * KestrelEngineMain() sets up features and logging first, then hands over to the service that
 * --type names. ScopedEngineLogging covers that whole run: it points log messages at a file
 * through the shared g_log_file and puts the logging state back afterwards, which matters when a
 * host calls the entry more than once in one process.
 */
#include "engine/engine_main.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/feature_list.h"
#include "base/logging.h"
#include "didive/common/logging_didive.h"
#include "engine/page_session.h"
#include "services/on_device_model/on_device_model_service.h"

#if defined(_WIN32)
#include "didive/app/token_attribute_reader_win.h"
#endif

namespace {

constexpr char kOnDeviceModelProcessType[] = "on-device-model";
constexpr char kPageRendererProcessType[] = "page-renderer";

// The engine's logging switches: --v=N turns on verbose messages up to
// level N, --log-file=PATH appends every message to that file instead of
// stderr.
constexpr char kVerbositySwitch[] = "v";
constexpr char kLogFileSwitch[] = "log-file";

// Open only while a ScopedEngineLogging with a usable --log-file is alive.
FILE* g_log_file = nullptr;

// Returning true marks the message as handled, which keeps it off stderr; false leaves it to the
// default output.
bool WriteToLogFile(logging::LogSeverity severity,
                    const char* file,
                    int line,
                    size_t message_start,
                    const std::string& str) {
  if (!g_log_file) {
    return false;
  }
  std::fwrite(str.data(), 1, str.size(), g_log_file);
  // Flushed after each message so that the last lines are in the file even if the process dies.
  std::fflush(g_log_file);
  return true;
}

// Applies the logging switches for one run of the engine and undoes them
// at its end.
class ScopedEngineLogging {
 public:
  // The level is saved before --v can change it. A --v value that is not a number counts as 0, as
  // atoi() returns that.
  explicit ScopedEngineLogging(const base::CommandLine& command_line)
      : saved_vlog_level_(logging::GetVlogLevel()) {
    if (command_line.HasSwitch(kVerbositySwitch)) {
      logging::SetVlogLevel(std::atoi(
          command_line.GetSwitchValueASCII(kVerbositySwitch).c_str()));
    }
    const base::CommandLine::StringType path =
        command_line.GetSwitchValueNative(kLogFileSwitch);
    if (!path.empty()) {
#if defined(_WIN32)
      g_log_file = _wfopen(path.c_str(), L"ab");
#else
      g_log_file = std::fopen(path.c_str(), "ab");
#endif
      // If the file cannot be opened no handler is installed, and messages keep going to their
      // usual place.
      if (g_log_file) {
        logging::SetLogMessageHandler(&WriteToLogFile);
      }
    }
  }
  ScopedEngineLogging(const ScopedEngineLogging&) = delete;
  ScopedEngineLogging& operator=(const ScopedEngineLogging&) = delete;
  ~ScopedEngineLogging() {
    if (g_log_file) {
      // The handler is removed before the file is closed, so no message can be written to a closed
      // file.
      logging::SetLogMessageHandler(nullptr);
      std::fclose(g_log_file);
      g_log_file = nullptr;
    }
    logging::SetVlogLevel(saved_vlog_level_);
  }

 private:
  const int saved_vlog_level_;
};

}  // namespace

extern "C" int KestrelEngineMain(
    int argc,
    const base::CommandLine::CharType* const* argv) {
  if (argc < 1 || !argv) {
    return 1;
  }
  base::CommandLine::StringVector args(argv, argv + argc);
  base::CommandLine command_line(args);
  // Features are set before a service starts, since they can change what it does: UseFakeDidiveML,
  // for example, makes the model service give fake answers.
  base::FeatureList::Init(command_line.GetSwitchValueASCII("enable-features"),
                          command_line.GetSwitchValueASCII("disable-features"));
  logging::ProductEventLogSetup(command_line);
#if defined(_WIN32)
  SetIsolationCrashKey(ProcessTokenAttributeReader());
#endif
  // Created after the product's log setup, so the level restored at the end is the one that setup
  // left. It lives until the function returns, so the error for an unknown type reaches the log
  // file too.
  ScopedEngineLogging engine_logging(command_line);
  const std::string type = command_line.GetSwitchValueASCII("type");
  if (type == kOnDeviceModelProcessType) {
    return on_device_model::RunOnDeviceModelService(command_line);
  }
  if (type == kPageRendererProcessType) {
    return engine::RunPageRenderer(command_line);
  }
  LOG(ERROR) << "Unknown process type: " << type;
  return 1;
}
