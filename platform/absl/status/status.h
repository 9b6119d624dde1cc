/*
 * Carries the outcome of an operation as a code, a message and an optional source location, or as
 * a value in its place. Functions return a Status, often through the helpers below, or a StatusOr
 * that converts implicitly from either a Status or a T. Callers test ok() first and then read the
 * value or the status.
 */
#ifndef ABSL_STATUS_STATUS_H_
#define ABSL_STATUS_STATUS_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace absl {

enum class StatusCode : int {
  kOk = 0,
  kCancelled = 1,
  kUnknown = 2,
  kInvalidArgument = 3,
  kDeadlineExceeded = 4,
  kNotFound = 5,
  kAlreadyExists = 6,
  kPermissionDenied = 7,
  kResourceExhausted = 8,
  kFailedPrecondition = 9,
  kAborted = 10,
  kOutOfRange = 11,
  kUnimplemented = 12,
  kInternal = 13,
  kUnavailable = 14,
  kDataLoss = 15,
  kUnauthenticated = 16,
};

// Where a status was made.
struct SourceLocation {
  std::string file_name;
  int line = 0;
};

class Status {
 public:
  Status() = default;
  Status(StatusCode code, std::string_view message)
      : code_(code), message_(message) {}
  Status(StatusCode code, std::string_view message, SourceLocation location)
      : code_(code), message_(message), location_(std::move(location)) {}

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  // Points into this object's own string, so the view must not outlive the Status or an assignment
  // to it.
  std::string_view message() const { return message_; }
  // The place the status was made, when it carries one.
  const std::optional<SourceLocation>& location() const { return location_; }
  std::string ToString() const;

 private:
  StatusCode code_ = StatusCode::kOk;
  std::string message_;
  std::optional<SourceLocation> location_;
};

// Relies on the member defaults: code kOk, empty message, no location.
inline Status OkStatus() {
  return Status();
}
inline Status InvalidArgumentError(std::string_view message) {
  return Status(StatusCode::kInvalidArgument, message);
}
inline Status UnimplementedError(std::string_view message) {
  return Status(StatusCode::kUnimplemented, message);
}
inline Status InternalError(std::string_view message) {
  return Status(StatusCode::kInternal, message);
}

// A value or the status that says why there is none.
template <typename T>
class StatusOr {
 public:
  // Left implicit so that a function returning StatusOr<T> can return an error status directly;
  // value_ stays empty.
  StatusOr(Status status) : status_(std::move(status)) {}  // NOLINT
  // Leaves status_ at its default, so status() reports OK whenever a value was given.
  StatusOr(T value) : value_(std::move(value)) {}          // NOLINT

  // Goes by the presence of a value and does not consult status_.
  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  // Dereferences the optional without a check, as do the accessors below; calling any of them
  // while ok() is false is undefined behaviour.
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace absl

#endif  // ABSL_STATUS_STATUS_H_
