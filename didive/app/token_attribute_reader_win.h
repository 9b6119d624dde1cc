#ifndef DIDIVE_APP_TOKEN_ATTRIBUTE_READER_WIN_H_
#define DIDIVE_APP_TOKEN_ATTRIBUTE_READER_WIN_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "didive/app/didive_main_delegate.h"

// The attribute names on the current process's token, from
// GetTokenInformation(TokenSecurityAttributes).
class ProcessTokenAttributeReader : public TokenAttributeReader {
 public:
  std::optional<std::vector<std::wstring>> GetSecurityAttributeNames()
      const override;
};

// Reads the attribute names out of what TokenSecurityAttributes returns:
// the system's attribute list with every pointer into the same `size`
// bytes at `buffer`. Nothing when the list is malformed.
std::optional<std::vector<std::wstring>> ParseTokenSecurityAttributeNames(
    const void* buffer,
    size_t size);

#endif  // DIDIVE_APP_TOKEN_ATTRIBUTE_READER_WIN_H_
