/*
 * Gets the names of the security attributes on the current process's token.
 * GetSecurityAttributeNames opens the token, asks for the size of the list, fetches it and passes
 * it to ParseTokenSecurityAttributeNames. The parser checks the count, pointers and lengths it
 * follows against the buffer before reading through them, and copies the names out. A failure at
 * any step gives nullopt, never a partial list.
 */
#include "didive/app/token_attribute_reader_win.h"

#include <windows.h>

#include <cstdint>

#include "base/win/scoped_handle.h"
#include "didive/app/token_security_attributes_win.h"

namespace {

// Whether [data, data + length) lies inside [begin, end).
bool Inside(const uint8_t* begin,
            const uint8_t* end,
            const void* data,
            size_t length) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
  const uintptr_t last = reinterpret_cast<uintptr_t>(end);
  const uintptr_t p = reinterpret_cast<uintptr_t>(data);
  // Compares length with the room left, as p + length could wrap around. An empty range at `end`
  // counts as inside.
  return p >= first && p <= last && length <= last - p;
}

}  // namespace

std::optional<std::vector<std::wstring>> ParseTokenSecurityAttributeNames(
    const void* buffer,
    size_t size) {
  const auto* begin = static_cast<const uint8_t*>(buffer);
  const uint8_t* end = begin + size;
  if (size < sizeof(TokenSecurityAttributesInformation)) {
    return std::nullopt;
  }
  const auto* info =
      static_cast<const TokenSecurityAttributesInformation*>(buffer);
  if (info->version != kTokenSecurityAttributesVersion1) {
    return std::nullopt;
  }
  std::vector<std::wstring> names;
  // Returns before the attributes pointer is looked at, so in an empty list that pointer may hold
  // anything.
  if (info->attribute_count == 0) {
    return names;
  }
  const TokenSecurityAttributeV1* attributes = info->attributes;
  if (reinterpret_cast<uintptr_t>(attributes) %
          alignof(TokenSecurityAttributeV1) !=
      0) {
    return std::nullopt;
  }
  // The division bounds the count first, so the product cannot overflow: 168 bytes have room for
  // at most 168 / 40 = 4 attributes.
  if (info->attribute_count > size / sizeof(TokenSecurityAttributeV1) ||
      !Inside(begin, end, attributes,
              info->attribute_count * sizeof(TokenSecurityAttributeV1))) {
    return std::nullopt;
  }
  for (uint32_t i = 0; i < info->attribute_count; ++i) {
    const TokenSecurityNameString& name = attributes[i].name;
    // The length counts bytes, without a terminator; the text is read as
    // wide characters, so it must be aligned for them.
    if (name.length % sizeof(wchar_t) != 0 ||
        (name.length > 0 &&
         (!Inside(begin, end, name.buffer, name.length) ||
          reinterpret_cast<uintptr_t>(name.buffer) % alignof(wchar_t) != 0))) {
      return std::nullopt;
    }
    // Copies the text, so the names outlive the buffer. 44 bytes become 22 characters, and a zero
    // length gives an empty string.
    names.emplace_back(name.buffer, name.length / sizeof(wchar_t));
  }
  return names;
}

std::optional<std::vector<std::wstring>>
ProcessTokenAttributeReader::GetSecurityAttributeNames() const {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) {
    return std::nullopt;
  }
  base::win::ScopedHandle token(raw_token);
  DWORD size = 0;
  // Asking with no buffer has to fail with ERROR_INSUFFICIENT_BUFFER and leave the needed byte
  // count in `size`; any other outcome ends here.
  if (::GetTokenInformation(token.Get(), TokenSecurityAttributes, nullptr, 0,
                            &size) ||
      ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
    return std::nullopt;
  }
  // 8-byte units keep the pointers in the list aligned.
  std::vector<uint64_t> buffer((size + sizeof(uint64_t) - 1) /
                               sizeof(uint64_t));
  if (!::GetTokenInformation(token.Get(), TokenSecurityAttributes,
                             buffer.data(), size, &size)) {
    return std::nullopt;
  }
  return ParseTokenSecurityAttributeNames(buffer.data(), size);
}
