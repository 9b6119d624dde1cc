/*
 * Installs a process-wide error handler on construction that appends each reported string to a
 * list, which a test reads with errors() and empties with Clear().
 */
#ifndef MOJO_PUBLIC_CPP_TEST_SUPPORT_BAD_MESSAGE_OBSERVER_H_
#define MOJO_PUBLIC_CPP_TEST_SUPPORT_BAD_MESSAGE_OBSERVER_H_

#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "mojo/public/cpp/system/functions.h"

namespace mojo::test {

// Takes the process's bad-message reports for its lifetime.
class BadMessageObserver {
 public:
  BadMessageObserver() {
    // The bound pointer does not keep this object alive, so the destructor has to replace the
    // handler; otherwise a later report would call into a destroyed object.
    SetDefaultProcessErrorHandler(base::BindRepeating(
        &BadMessageObserver::OnReportBadMessage, base::Unretained(this)));
  }
  BadMessageObserver(const BadMessageObserver&) = delete;
  BadMessageObserver& operator=(const BadMessageObserver&) = delete;
  ~BadMessageObserver() {
    SetDefaultProcessErrorHandler(ProcessErrorCallback());
  }

  const std::vector<std::string>& errors() const { return errors_; }
  void Clear() { errors_.clear(); }

 private:
  void OnReportBadMessage(const std::string& error) {
    errors_.push_back(error);
  }

  std::vector<std::string> errors_;
};

}  // namespace mojo::test

#endif  // MOJO_PUBLIC_CPP_TEST_SUPPORT_BAD_MESSAGE_OBSERVER_H_
