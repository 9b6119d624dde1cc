/*
 * Turns JSON objects into LF-ended lines and back, with one nesting limit for both directions and
 * no state kept between calls.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_channel.h"

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"

namespace kestrel_mcp {

std::optional<std::string> BuildChannelFrame(const base::Value::Dict& message) {
  std::string frame;
  // The size is checked before the LF is added, so a returned frame can be kMaxFrameBytes + 1
  // bytes long.
  if (!base::JSONWriter::Write(message, &frame, kJsonNestingLimit) ||
      frame.size() > kMaxFrameBytes) {
    return std::nullopt;
  }
  frame.push_back('\n');
  return frame;
}

std::optional<base::Value::Dict> ParseChannelLine(std::string_view line,
                                                  size_t max_incoming_frame) {
  if (line.empty() || line.size() > max_incoming_frame) {
    return std::nullopt;
  }
  return base::JSONReader::ReadDict(line, base::JSON_PARSE_RFC,
                                    kJsonNestingLimit);
}

}  // namespace kestrel_mcp
