/*
 * Keeps one error handler for the whole process behind a lock and passes bad-message reports to
 * it, or logs them.
 */
#include "mojo/public/cpp/system/functions.h"

#include <mutex>
#include <string_view>
#include <utility>

#include "base/logging.h"
#include "mojo/public/cpp/bindings/message.h"

namespace mojo {

namespace {

std::mutex& HandlerLock() {
  static std::mutex lock;
  return lock;
}

ProcessErrorCallback& Handler() {
  static ProcessErrorCallback* handler = new ProcessErrorCallback();
  return *handler;
}

}  // namespace

void SetDefaultProcessErrorHandler(ProcessErrorCallback handler) {
  std::lock_guard<std::mutex> hold(HandlerLock());
  Handler() = std::move(handler);
}

void ReportBadMessage(std::string_view error) {
  ProcessErrorCallback handler;
  {
    std::lock_guard<std::mutex> hold(HandlerLock());
    // Copied so that it runs without the lock: a handler that installs another one would otherwise
    // deadlock.
    handler = Handler();
  }
  if (handler) {
    handler.Run(std::string(error));
    return;
  }
  LOG(ERROR) << "Bad message: " << error;
}

}  // namespace mojo
