#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_BROWSER_CHANNEL_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_BROWSER_CHANNEL_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/values.h"

namespace kestrel_mcp {

// What a channel to the browser reports, on the main sequence.
class WinChannelDelegate {
 public:
  virtual ~WinChannelDelegate() = default;
  // One complete line, parsed as a JSON object. The delegate may close the
  // channel, start it again or change its incoming limit from here.
  virtual void OnChannelMessage(base::Value::Dict message) = 0;
  // The channel closed, by an error, the peer, or its owner's Close. Told
  // once per Start.
  virtual void OnChannelClosed() = 0;
};

// The line-delimited JSON channel that the bridge speaks to the browser
// over, once it is started on a pipe (WinChannel on Windows). Any error
// closes it.
class BrowserChannel {
 public:
  virtual ~BrowserChannel() = default;

  // The longest incoming line, LF not counted: 1 to kMaxFrameBytes, and not
  // below the partial line already buffered. False, and no change,
  // otherwise.
  virtual bool SetMaxIncomingFrame(size_t limit) = 0;

  // Queues `message` as one line. False when the channel is closed (nothing
  // happens) or when it is closed afterwards.
  virtual bool Send(base::Value::Dict message) = 0;

  // Closes the pipe, drops everything buffered, and tells the delegate.
  // Nothing when closed.
  virtual void Close() = 0;
};

// `message` as one line: compact JSON (nesting at most 64) followed by LF;
// nothing when it cannot be written or the JSON exceeds kMaxFrameBytes.
std::optional<std::string> BuildChannelFrame(const base::Value::Dict& message);

// One incoming line, LF removed, as the JSON object it must hold; nothing
// when it is empty, longer than `max_incoming_frame`, or not such an object.
std::optional<base::Value::Dict> ParseChannelLine(std::string_view line,
                                                  size_t max_incoming_frame);

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_BROWSER_CHANNEL_H_
