#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PIPE_NAME_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PIPE_NAME_H_

#include <cstddef>
#include <string_view>

namespace kestrel_mcp {

// The browser's pipe: this prefix and 64 lowercase hexadecimal digits.
inline constexpr std::u16string_view kPipeNamePrefix =
    u"\\\\.\\pipe\\kestrel-mcp-";
inline constexpr size_t kPipeNameDigits = 64;
inline constexpr size_t kPipeNameLength = 85;
static_assert(kPipeNamePrefix.size() + kPipeNameDigits == kPipeNameLength);

// True only for exactly that shape: upper-case digits, other lengths and
// other prefixes are refused.
bool IsValidPipeName(std::u16string_view name);

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PIPE_NAME_H_
