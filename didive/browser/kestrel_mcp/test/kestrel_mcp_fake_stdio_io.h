#ifndef DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_STDIO_IO_H_
#define DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_STDIO_IO_H_

#include <cstddef>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_stdio_transport.h"

namespace kestrel_mcp {

// Stands in for the stdio threads of a StdioTransport. The I/O objects that
// the transport makes and destroys report into this controller, which
// outlives them; the test plays the reader and the writer through it,
// reaching the transport through its weak pointer as the threads would.
class FakeStdioIoController {
 public:
  FakeStdioIoController();
  FakeStdioIoController(const FakeStdioIoController&) = delete;
  FakeStdioIoController& operator=(const FakeStdioIoController&) = delete;
  ~FakeStdioIoController();

  // A factory for StdioTransport(IoFactory) whose I/O reports here.
  StdioTransport::IoFactory MakeFactory();

  void set_start_result(bool result) { start_result_ = result; }

  // The reader delivers `chunk` (empty: end of input).
  void DeliverChunk(std::string chunk);
  // The writer finishes the frame it holds.
  void CompleteWrite(bool success);

  // Frames handed to the writer, oldest first, line feeds included.
  const std::vector<std::string>& frames() const { return frames_; }
  // The frame the writer holds, whose completion has not been reported.
  bool write_pending() const { return write_pending_; }
  int starts() const { return starts_; }
  int stops() const { return stops_; }
  int acknowledgements() const { return acknowledgements_; }
  // Whether the transport's weak pointer still reaches it.
  bool transport_reachable() const { return !!transport_; }

 private:
  class FakeStdioIo;

  bool start_result_ = true;
  int starts_ = 0;
  int stops_ = 0;
  int acknowledgements_ = 0;
  bool write_pending_ = false;
  size_t pending_length_ = 0;
  std::vector<std::string> frames_;
  base::WeakPtr<StdioTransport> transport_;
  base::WeakPtrFactory<FakeStdioIoController> weak_factory_{this};
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_STDIO_IO_H_
