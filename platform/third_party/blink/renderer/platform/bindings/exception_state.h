#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_BINDINGS_EXCEPTION_STATE_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_BINDINGS_EXCEPTION_STATE_H_

#include "third_party/blink/renderer/platform/bindings/exception_code.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

namespace blink {

// Where a call from script reports the exception it throws: its code, name
// and message. At most one exception is thrown into one state.
class ExceptionState {
 public:
  ExceptionState() = default;
  ExceptionState(const ExceptionState&) = delete;
  ExceptionState& operator=(const ExceptionState&) = delete;
  ~ExceptionState() = default;

  void ThrowDOMException(DOMExceptionCode code, const String& message);
  void ThrowSecurityError(const String& message) {
    ThrowDOMException(DOMExceptionCode::kSecurityError, message);
  }

  bool HadException() const { return code_ != DOMExceptionCode::kNoError; }
  DOMExceptionCode Code() const { return code_; }
  // Empty until an exception is thrown.
  const String& Name() const { return name_; }
  const String& Message() const { return message_; }

 private:
  DOMExceptionCode code_ = DOMExceptionCode::kNoError;
  String name_{u""};
  String message_{u""};
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_BINDINGS_EXCEPTION_STATE_H_
