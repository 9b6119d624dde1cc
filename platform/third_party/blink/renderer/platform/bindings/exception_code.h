#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_BINDINGS_EXCEPTION_CODE_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_BINDINGS_EXCEPTION_CODE_H_

namespace blink {

// The kinds of DOMException the page engine throws, as far as the product
// throws them.
enum class DOMExceptionCode {
  kNoError,
  kNotSupportedError,
  kInvalidStateError,
  kSecurityError,
  kNotAllowedError,
};

// The exception's name as script sees it ("InvalidStateError"); empty for
// kNoError.
const char* DOMExceptionCodeName(DOMExceptionCode code);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_BINDINGS_EXCEPTION_CODE_H_
