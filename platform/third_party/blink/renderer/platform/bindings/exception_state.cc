/*
 * Maps exception codes to names and records a thrown exception in its state.
 */
#include "third_party/blink/renderer/platform/bindings/exception_state.h"

#include "base/check.h"

namespace blink {

const char* DOMExceptionCodeName(DOMExceptionCode code) {
  switch (code) {
    case DOMExceptionCode::kNoError:
      return "";
    case DOMExceptionCode::kNotSupportedError:
      return "NotSupportedError";
    case DOMExceptionCode::kInvalidStateError:
      return "InvalidStateError";
    case DOMExceptionCode::kSecurityError:
      return "SecurityError";
    case DOMExceptionCode::kNotAllowedError:
      return "NotAllowedError";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

void ExceptionState::ThrowDOMException(DOMExceptionCode code,
                                       const String& message) {
  DCHECK_NE(code, DOMExceptionCode::kNoError);
  // A second throw would hide the first from script.
  DCHECK(!HadException());
  // Setting the code is what makes HadException() true.
  code_ = code;
  name_ = DOMExceptionCodeName(code);
  // A null message is stored as an empty string, so readers need no null check.
  message_ = message.IsNull() ? String(u"") : message;
}

}  // namespace blink
