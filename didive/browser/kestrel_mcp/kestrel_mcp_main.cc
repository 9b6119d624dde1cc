// kestrel-mcp: the MCP companion an assistant starts over stdio. Its only
// argument is the absolute path of the owner record. It writes nothing but
// MCP frames: a bad command line or a failed start shows only as exit code
// 1.

#include <memory>
#include <utility>

#include "base/at_exit.h"
#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/location.h"
#include "base/message_loop/message_pump_type.h"
#include "base/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "base/task/thread_pool/thread_pool_instance.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_bridge.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_companion_server.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_stdio_transport.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitBadStart = 1;

}  // namespace

int main(int argc, char** argv) {
  auto exit_manager = std::make_unique<base::AtExitManager>();
  base::CommandLine::Init(argc, argv);

  // Exactly one positional argument, an absolute path. Switches are
  // ignored. Nothing else exists yet when this fails.
  const base::CommandLine::StringVector& args =
      base::CommandLine::ForCurrentProcess()->GetArgs();
  if (args.size() != 1 || !base::FilePath(args[0]).IsAbsolute())
    return kExitBadStart;

  base::ThreadPoolInstance::CreateAndStartWithDefaultParams("KestrelLocalMcp");

  int result = kExitOk;
  auto record_path = std::make_unique<base::FilePath>(args[0]);
  auto executor = std::make_unique<base::SingleThreadTaskExecutor>(
      base::MessagePumpType::IO);
  auto run_loop = std::make_unique<base::RunLoop>();
  auto transport = std::make_unique<kestrel_mcp::StdioTransport>();
  std::unique_ptr<kestrel_mcp::BrowserBridge> bridge =
      kestrel_mcp::CreateBrowserBridge(*record_path);
  auto server = std::make_unique<kestrel_mcp::CompanionServer>(
      transport.get(), bridge.get(), run_loop->QuitClosure());

  // The bridge reads the record on the pool and connects in the background;
  // the transport checks the standard handles and starts its threads.
  if (!server->StartBridge() || !transport->Start(server.get())) {
    server->Shutdown();
    result = kExitBadStart;
  } else {
    run_loop->Run(base::Location("RunCompanion", __FILE__, __LINE__));
    server->Shutdown();
    transport->Close();
  }

  // Teardown order: the server, the bridge, the transport (joining the
  // stdio threads at the latest), the loop and executor, then the pool.
  server.reset();
  bridge.reset();
  transport.reset();
  run_loop.reset();
  executor.reset();
  record_path.reset();
  base::ThreadPoolInstance::Get()->Shutdown();
  base::CommandLine::Reset();
  exit_manager.reset();
  return result;
}
