/*
 * Tests length and prefix before scanning the rest, so the scan always covers exactly 64
 * characters, each a lowercase hexadecimal digit.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_name.h"

namespace kestrel_mcp {

bool IsValidPipeName(std::u16string_view name) {
  if (name.size() != kPipeNameLength || !name.starts_with(kPipeNamePrefix))
    return false;
  for (char16_t c : name.substr(kPipeNamePrefix.size())) {
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
      return false;
  }
  return true;
}

}  // namespace kestrel_mcp
