#ifndef DIDIVE_APP_TOKEN_SECURITY_ATTRIBUTES_WIN_H_
#define DIDIVE_APP_TOKEN_SECURITY_ATTRIBUTES_WIN_H_

#include <windows.h>

#include <cstdint>

// The layout GetTokenInformation(TokenSecurityAttributes) writes, which the
// SDK headers do not declare: the system's own attribute list, with
// counted names (not the CLAIM_ forms of winnt.h).

inline constexpr uint16_t kTokenSecurityAttributesVersion1 = 1;

// A counted wide string: `length` and `maximum_length` in bytes.
struct TokenSecurityNameString {
  uint16_t length;
  uint16_t maximum_length;
  const wchar_t* buffer;
};

struct TokenSecurityAttributeV1 {
  TokenSecurityNameString name;
  uint16_t value_type;
  uint16_t reserved;
  uint32_t flags;
  uint32_t value_count;
  const void* values;
};

struct TokenSecurityAttributesInformation {
  uint16_t version;
  uint16_t reserved;
  uint32_t attribute_count;
  const TokenSecurityAttributeV1* attributes;
};

static_assert(sizeof(TokenSecurityNameString) == 16);
static_assert(sizeof(TokenSecurityAttributeV1) == 40);
static_assert(sizeof(TokenSecurityAttributesInformation) == 16);

#endif  // DIDIVE_APP_TOKEN_SECURITY_ATTRIBUTES_WIN_H_
