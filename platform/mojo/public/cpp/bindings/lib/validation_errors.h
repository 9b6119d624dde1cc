#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_ERRORS_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_ERRORS_H_

#include <cstdint>
#include <string>

namespace mojo::internal {

// Why a received message was refused, by the engine's numbers.
enum class ValidationError : int {
  kNone = 0,
  kMisalignedObject = 1,
  kIllegalMemoryRange = 2,
  kUnexpectedStructHeader = 3,
  kUnexpectedArrayHeader = 4,
  kIllegalPointer = 7,
  kUnexpectedNullPointer = 8,
  kMessageHeaderInvalidFlags = 11,
  kMessageHeaderMissingRequestId = 12,
  kMessageHeaderUnknownMethod = 13,
  kDeserializationFailed = 17,
};

// One refused message: the interface it came in on, its method number,
// whether it was a reply, and why.
struct ValidationErrorReport {
  std::string interface_name;
  uint32_t method = 0;
  bool is_response = false;
  ValidationError error = ValidationError::kNone;
};

// Told of every refused message on this thread while installed.
class ValidationErrorObserver {
 public:
  virtual ~ValidationErrorObserver() = default;
  virtual void OnValidationError(const ValidationErrorReport& report) = 0;
};

// Installs `observer` (null removes it); the caller keeps it alive.
void SetValidationErrorObserver(ValidationErrorObserver* observer);
void ReportValidationError(const ValidationErrorReport& report);

}  // namespace mojo::internal

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_ERRORS_H_
