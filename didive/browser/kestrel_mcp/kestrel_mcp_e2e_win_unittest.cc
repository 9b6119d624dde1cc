// kestrel-mcp as an MCP client sees it: the programs kestrel-mcp.exe and
// kestrel-mcp-wine-testing.exe run with their stdio on pipes, next to the
// stand-in browser kestrel.exe. Every line the companion writes is checked
// byte for byte, and nothing may ever reach its stderr.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/base_paths.h"
#include "base/files/file_path.h"
#include "base/path_service.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_standin_browser_win.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

constexpr base::TimeDelta kWaitLimit = base::Seconds(10);
constexpr wchar_t kWineTestingProgram[] = L"kestrel-mcp-wine-testing.exe";
constexpr wchar_t kShippedProgram[] = L"kestrel-mcp.exe";

constexpr char kNotRunning[] =
    "Kestrel is not running, or Local MCP is turned off. Open Kestrel, then "
    "try again.";
constexpr char kRefused[] =
    "Kestrel refused the connection. Check Local MCP in Kestrel Settings, "
    "then try again.";
constexpr char kClosed[] = "Kestrel browser bridge closed";
constexpr char kUnavailable[] = "Kestrel browser bridge is unavailable";

constexpr char kToolsChanged[] =
    R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})";

// The stand-in's tools before kestrel_change_tools adds kestrel_extra.
constexpr char kToolList[] =
    R"({"tools":[)"
    R"({"description":"Connects the assistant to Kestrel.",)"
    R"("inputSchema":{"properties":{},"type":"object"},)"
    R"("name":"kestrel_connect"},)"
    R"({"description":"Disconnects the assistant from Kestrel.",)"
    R"("inputSchema":{"properties":{},"type":"object"},)"
    R"("name":"kestrel_disconnect"},)"
    R"({"description":"Sends the text back.",)"
    R"("inputSchema":{"properties":{"text":{"description":)"
    R"("The text to send back.","type":"string"}},"type":"object"},)"
    R"("name":"kestrel_echo"},)"
    R"({"description":"Answers after a while; can be cancelled.",)"
    R"("inputSchema":{"properties":{"ms":{"description":)"
    R"("How long to take.","type":"integer"}},"type":"object"},)"
    R"("name":"kestrel_slow"},)"
    R"({"description":"Adds or removes the tool kestrel_extra.",)"
    R"("inputSchema":{"properties":{},"type":"object"},)"
    R"("name":"kestrel_change_tools"}]})";

std::string Result(const std::string& id, const std::string& result) {
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":)" + result + "}";
}

std::string TextResult(const std::string& id, const std::string& text) {
  return Result(id,
                R"({"content":[{"text":")" + text + R"(","type":"text"}]})");
}

std::string Error(const std::string& id, int code, const std::string& text) {
  return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":")" +
         text + R"("},"id":)" + id + R"(,"jsonrpc":"2.0"})";
}

std::string InitializeResult(const std::string& id) {
  return Result(
      id, R"({"capabilities":{"tools":{"listChanged":true}},)"
          R"("protocolVersion":"2025-06-18",)"
          R"("serverInfo":{"name":"com.corvid.kestrel.mcp","title":"Kestrel",)"
          R"("version":"160.0.8195.20"}})");
}

std::string Call(const std::string& id,
                 const std::string& name,
                 const std::string& arguments = "") {
  std::string params = R"({"name":")" + name + "\"";
  if (!arguments.empty())
    params += R"(,"arguments":)" + arguments;
  return R"({"jsonrpc":"2.0","id":)" + id +
         R"(,"method":"tools/call","params":)" + params + "}}";
}

std::string ListTools(const std::string& id) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/list"})";
}

constexpr char kInitialize[] =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)"
    R"({"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"kestrel-e2e","version":"1.0"}}})";
constexpr char kInitialized[] =
    R"({"jsonrpc":"2.0","method":"notifications/initialized"})";

base::FilePath ProgramPath(const wchar_t* name) {
  base::FilePath directory;
  if (!base::PathService::Get(base::DIR_EXE, &directory))
    return base::FilePath();
  return directory.Append(name);
}

// One run of a companion program with its stdin, stdout and stderr on pipes
// of ours (or stdin on a file). Reads never wait past their deadline.
class CompanionProcess {
 public:
  // `stdin_file`, when given, becomes the program's stdin in place of a
  // pipe.
  static std::unique_ptr<CompanionProcess> Launch(
      const wchar_t* program,
      const std::vector<std::wstring>& arguments,
      const base::FilePath& stdin_file = base::FilePath()) {
    const base::FilePath path = ProgramPath(program);
    std::wstring command_line = L"\"" + path.value() + L"\"";
    for (const std::wstring& argument : arguments)
      command_line += L" \"" + argument + L"\"";

    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    auto process = std::unique_ptr<CompanionProcess>(new CompanionProcess());
    base::win::ScopedHandle child_stdin;
    base::win::ScopedHandle child_stdout;
    base::win::ScopedHandle child_stderr;
    if (!stdin_file.empty()) {
      child_stdin.Set(::CreateFileW(
          stdin_file.value().c_str(), GENERIC_READ, FILE_SHARE_READ,
          &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    } else if (!MakePipe(&inheritable, &child_stdin, &process->stdin_,
                         /*parent_reads=*/false)) {
      return nullptr;
    }
    if (!child_stdin.IsValid() ||
        !MakePipe(&inheritable, &child_stdout, &process->stdout_,
                  /*parent_reads=*/true) ||
        !MakePipe(&inheritable, &child_stderr, &process->stderr_,
                  /*parent_reads=*/true)) {
      return nullptr;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_stdin.Get();
    startup.hStdOutput = child_stdout.Get();
    startup.hStdError = child_stderr.Get();
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(path.value().c_str(), command_line.data(), nullptr,
                          nullptr, /*bInheritHandles=*/TRUE, 0, nullptr,
                          nullptr, &startup, &info)) {
      return nullptr;
    }
    ::CloseHandle(info.hThread);
    process->process_.Set(info.hProcess);
    process->started_ = base::TimeTicks::Now();
    return process;
  }

  CompanionProcess(const CompanionProcess&) = delete;
  CompanionProcess& operator=(const CompanionProcess&) = delete;
  ~CompanionProcess() {
    if (::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_.Get(), 99);
      ::WaitForSingleObject(process_.Get(), INFINITE);
    }
  }

  base::TimeTicks started() const { return started_; }

  bool Write(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    DWORD written = 0;
    return stdin_.IsValid() &&
           ::WriteFile(stdin_.Get(), text.data(),
                       static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
  }

  void CloseStdin() { stdin_.Close(); }

  // The next line on stdout, without its LF; nothing when none is complete
  // within `limit` or stdout has ended.
  std::optional<std::string> ReadLine(base::TimeDelta limit = kWaitLimit) {
    const base::TimeTicks give_up = base::TimeTicks::Now() + limit;
    for (;;) {
      const size_t lf = stdout_text_.find('\n');
      if (lf != std::string::npos) {
        std::string line = stdout_text_.substr(0, lf);
        stdout_text_.erase(0, lf + 1);
        return line;
      }
      if (!ReadSome(stdout_.Get(), &stdout_text_, give_up))
        return std::nullopt;
    }
  }

  // Its exit code, once it ended within `limit`.
  std::optional<DWORD> WaitForExit(base::TimeDelta limit = kWaitLimit) {
    if (::WaitForSingleObject(process_.Get(),
                              static_cast<DWORD>(limit.InMilliseconds())) !=
        WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_.Get(), &code))
      return std::nullopt;
    return code;
  }

  // What is left on stdout and everything on stderr, once the program has
  // ended and its ends of the pipes are closed.
  std::string RemainingStdout() {
    Drain(stdout_.Get(), &stdout_text_);
    return std::exchange(stdout_text_, std::string());
  }
  std::string Stderr() {
    std::string text;
    Drain(stderr_.Get(), &text);
    return text;
  }

 private:
  CompanionProcess() = default;

  static bool MakePipe(SECURITY_ATTRIBUTES* inheritable,
                       base::win::ScopedHandle* child_end,
                       base::win::ScopedHandle* parent_end,
                       bool parent_reads) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, inheritable, 0))
      return false;
    child_end->Set(parent_reads ? write_end : read_end);
    parent_end->Set(parent_reads ? read_end : write_end);
    return ::SetHandleInformation(parent_end->Get(), HANDLE_FLAG_INHERIT, 0);
  }

  // Appends what `pipe` holds, waiting until `give_up` for something to
  // arrive. False on a timeout or once the pipe has ended.
  static bool ReadSome(HANDLE pipe,
                       std::string* text,
                       base::TimeTicks give_up) {
    for (;;) {
      DWORD available = 0;
      if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
        return false;
      if (available > 0) {
        std::string buffer(available, '\0');
        DWORD read = 0;
        if (!::ReadFile(pipe, buffer.data(), available, &read, nullptr) ||
            read == 0) {
          return false;
        }
        text->append(buffer, 0, read);
        return true;
      }
      if (base::TimeTicks::Now() >= give_up)
        return false;
      ::Sleep(2);
    }
  }

  void Drain(HANDLE pipe, std::string* text) {
    const base::TimeTicks give_up = base::TimeTicks::Now() + kWaitLimit;
    while (ReadSome(pipe, text, give_up)) {
    }
  }

  base::win::ScopedHandle process_;
  base::win::ScopedHandle stdin_;
  base::win::ScopedHandle stdout_;
  base::win::ScopedHandle stderr_;
  std::string stdout_text_;
  base::TimeTicks started_;
};

class KestrelMcpEndToEndTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(root_.Create()); }

  std::unique_ptr<StandinBrowser> LaunchBrowser(
      std::vector<std::wstring> switches) {
    switches.push_back(L"--timeout-ms=30000");
    return StandinBrowser::Launch(root_.path(), switches);
  }

  // initialize and notifications/initialized, with the exact reply; a ping
  // afterwards shows that the notification got none.
  static void Initialize(CompanionProcess& companion) {
    ASSERT_TRUE(companion.Write(kInitialize));
    EXPECT_EQ(InitializeResult("1"), companion.ReadLine());
    ASSERT_TRUE(companion.Write(kInitialized));
    ASSERT_TRUE(
        companion.Write(R"({"jsonrpc":"2.0","id":"p","method":"ping"})"));
    EXPECT_EQ(Result(R"("p")", "{}"), companion.ReadLine());
  }

  // Ends the session as a client does and checks that the program ended
  // cleanly without any other output.
  static void EndSession(CompanionProcess& companion) {
    companion.CloseStdin();
    EXPECT_EQ(0u, companion.WaitForExit());
    EXPECT_EQ("", companion.RemainingStdout());
    EXPECT_EQ("", companion.Stderr());
  }

  ScopedTestDirectory root_;
};

TEST_F(KestrelMcpEndToEndTest, WholeSession) {
  // Two connections: the second after kestrel_connect.
  std::unique_ptr<StandinBrowser> browser = LaunchBrowser({L"--connections=2"});
  ASSERT_TRUE(browser);
  std::unique_ptr<CompanionProcess> companion = CompanionProcess::Launch(
      kWineTestingProgram, {browser->record_path().value()});
  ASSERT_TRUE(companion);
  Initialize(*companion);

  ASSERT_TRUE(companion->Write(ListTools("2")));
  EXPECT_EQ(Result("2", kToolList), companion->ReadLine());
  ASSERT_TRUE(companion->Write(
      Call("3", "kestrel_echo", R"({"text":"Hello, Kestrel"})")));
  EXPECT_EQ(TextResult("3", "Hello, Kestrel"), companion->ReadLine());

  // A cancelled call gets no answer. The browser's "cancelled" arrives
  // before the next answer and frees the id: reusing it is no duplicate.
  ASSERT_TRUE(companion->Write(Call("4", "kestrel_slow", R"({"ms":10000})")));
  ASSERT_TRUE(companion->Write(
      R"({"jsonrpc":"2.0","method":"notifications/cancelled",)"
      R"("params":{"requestId":4,"reason":"changed my mind"}})"));
  ASSERT_TRUE(
      companion->Write(Call("5", "kestrel_echo", R"({"text":"after"})")));
  EXPECT_EQ(TextResult("5", "after"), companion->ReadLine());
  ASSERT_TRUE(
      companion->Write(Call("4", "kestrel_echo", R"({"text":"again"})")));
  EXPECT_EQ(TextResult("4", "again"), companion->ReadLine());

  // The browser's "toolsChanged" becomes the MCP notice.
  ASSERT_TRUE(companion->Write(Call("6", "kestrel_change_tools")));
  EXPECT_EQ(TextResult("6", "Added kestrel_extra."), companion->ReadLine());
  EXPECT_EQ(kToolsChanged, companion->ReadLine());

  // kestrel_disconnect: its answer, then the browser closes; the call still
  // waiting hears that the bridge closed, and later requests that the
  // bridge is unavailable.
  ASSERT_TRUE(companion->Write(Call("7", "kestrel_slow", R"({"ms":10000})")));
  ASSERT_TRUE(companion->Write(Call("8", "kestrel_disconnect")));
  EXPECT_EQ(TextResult("8", "Disconnected from Kestrel."),
            companion->ReadLine());
  EXPECT_EQ(Error("7", -32000, kClosed), companion->ReadLine());
  ASSERT_TRUE(companion->Write(ListTools("9")));
  EXPECT_EQ(Error("9", -32000, kUnavailable), companion->ReadLine());
  ASSERT_TRUE(companion->Write(Call("10", "kestrel_echo", R"({"text":"x"})")));
  EXPECT_EQ(Error("10", -32000, kUnavailable), companion->ReadLine());

  // kestrel_connect starts the bridge again; after its answer the client
  // is told to list the tools again, and the list has changed.
  ASSERT_TRUE(companion->Write(Call("11", "kestrel_connect")));
  EXPECT_EQ(TextResult("11", "Connected to Kestrel."), companion->ReadLine());
  EXPECT_EQ(kToolsChanged, companion->ReadLine());
  ASSERT_TRUE(companion->Write(ListTools("12")));
  std::optional<std::string> changed = companion->ReadLine();
  ASSERT_TRUE(changed);
  EXPECT_NE(std::string::npos, changed->find(R"("name":"kestrel_extra"}]}})"));

  EndSession(*companion);
  EXPECT_EQ(0u, browser->WaitForExit(kWaitLimit));
}

// The browser closes while a relayed answer still waits for a client that
// does not read: the program ends, although its stdin is still open.
TEST_F(KestrelMcpEndToEndTest, BridgeCloseWithARelayedAnswerQueuedEndsTheRun) {
  std::unique_ptr<StandinBrowser> browser = LaunchBrowser({});
  ASSERT_TRUE(browser);
  std::unique_ptr<CompanionProcess> companion = CompanionProcess::Launch(
      kWineTestingProgram, {browser->record_path().value()});
  ASSERT_TRUE(companion);
  Initialize(*companion);
  // The answer is far larger than the stdout pipe holds.
  const std::string text(1000000, 'k');
  ASSERT_TRUE(companion->Write(
      Call("2", "kestrel_echo", R"({"text":")" + text + R"("})")));
  ASSERT_TRUE(companion->Write(Call("3", "kestrel_disconnect")));
  EXPECT_EQ(0u, companion->WaitForExit());
  EXPECT_EQ("", companion->Stderr());
  EXPECT_EQ(0u, browser->WaitForExit(kWaitLimit));
}

// A browser that cannot be reached or refuses the companion: the client
// hears why on its request, and the program goes on.
TEST_F(KestrelMcpEndToEndTest, BrowserAbsentOrRefusing) {
  struct Case {
    const char* name;
    const wchar_t* program;
    // Stand-in switches; none: no stand-in and no record.
    std::optional<std::vector<std::wstring>> browser;
    const char* message;
  } cases[] = {
      {"absent", kWineTestingProgram,
       std::vector<std::wstring>{L"--connections=0"}, kNotRunning},
      {"no record", kWineTestingProgram, std::nullopt, kRefused},
      {"wrong proof", kWineTestingProgram,
       std::vector<std::wstring>{L"--misbehave=wrong-proof",
                                 L"--connections=5"},
       kRefused},
      {"closed before its first answer", kWineTestingProgram,
       std::vector<std::wstring>{L"--misbehave=close-on-request",
                                 L"--connections=5"},
       kRefused},
      // Under Wine no record is owner-only in the strict sense that the
      // shipped program demands.
      {"shipped program under Wine", kShippedProgram,
       std::vector<std::wstring>{L"--connections=5"}, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<StandinBrowser> browser;
    base::FilePath record_path =
        root_.path().Append(L"no-pairing").Append(L"client.json");
    if (c.browser) {
      browser = LaunchBrowser(*c.browser);
      ASSERT_TRUE(browser);
      record_path = browser->record_path();
      // With no connection to serve it ends at once, taking its pipe.
      if (c.browser->front() == L"--connections=0") {
        ASSERT_EQ(0u, browser->WaitForExit(kWaitLimit));
      }
    }
    std::unique_ptr<CompanionProcess> companion =
        CompanionProcess::Launch(c.program, {record_path.value()});
    ASSERT_TRUE(companion);
    Initialize(*companion);
    ASSERT_TRUE(companion->Write(ListTools("2")));
    EXPECT_EQ(Error("2", -32000, c.message), companion->ReadLine());
    // The next request starts the bridge again, with the same outcome.
    ASSERT_TRUE(companion->Write(Call("3", "kestrel_echo", R"({"text":"x"})")));
    EXPECT_EQ(Error("3", -32000, c.message), companion->ReadLine());
    EndSession(*companion);
  }
}

// The one test that waits for the handshake's 10-second limit.
TEST_F(KestrelMcpEndToEndTest, SilentBrowserIsRefusedAfterTenSeconds) {
  std::unique_ptr<StandinBrowser> browser =
      LaunchBrowser({L"--misbehave=silent", L"--connections=2"});
  ASSERT_TRUE(browser);
  std::unique_ptr<CompanionProcess> companion = CompanionProcess::Launch(
      kWineTestingProgram, {browser->record_path().value()});
  ASSERT_TRUE(companion);
  Initialize(*companion);
  ASSERT_TRUE(companion->Write(ListTools("2")));
  EXPECT_EQ(Error("2", -32000, kRefused),
            companion->ReadLine(base::Seconds(15)));
  const base::TimeDelta took = base::TimeTicks::Now() - companion->started();
  EXPECT_GE(took, base::Milliseconds(9900));
  EXPECT_LT(took, base::Seconds(15));
  EndSession(*companion);
}

TEST_F(KestrelMcpEndToEndTest, ExitCodes) {
  const base::FilePath record =
      root_.path().Append(L"no-pairing").Append(L"client.json");
  const base::FilePath input_file = root_.path().Append(L"input.txt");
  {
    base::win::ScopedHandle file(
        ::CreateFileW(input_file.value().c_str(), GENERIC_WRITE, 0, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.IsValid());
    const std::string line = std::string(kInitialize) + "\n";
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file.Get(), line.data(),
                            static_cast<DWORD>(line.size()), &written,
                            nullptr));
  }

  struct Case {
    const char* name;
    std::vector<std::wstring> arguments;
    bool stdin_from_file;
    DWORD exit_code;
  } cases[] = {
      {"no argument", {}, false, 1},
      {"two arguments", {record.value(), record.value()}, false, 1},
      {"relative path", {L"no-pairing\\client.json"}, false, 1},
      {"drive-relative path", {L"C:client.json"}, false, 1},
      {"stdin is a file", {record.value()}, true, 1},
      {"stdin closed", {record.value()}, false, 0},
      {"a switch beside the path", {L"--verbose", record.value()}, false, 0},
      {"a slash switch beside the path", {L"/quiet", record.value()}, false, 0},
      // A switch prefix alone is a switch too, and switches are ignored:
      // beside the path the program starts; alone it has no path.
      {"\"-\" beside the path", {record.value(), L"-"}, false, 0},
      {"\"--\" beside the path", {L"--", record.value()}, false, 0},
      {"\"/\" beside the path", {record.value(), L"/"}, false, 0},
      {"\"--x\" beside the path", {L"--x", record.value()}, false, 0},
      {"\"-\" alone", {L"-"}, false, 1},
      {"\"--\" alone", {L"--"}, false, 1},
      {"\"/\" alone", {L"/"}, false, 1},
  };
  for (const wchar_t* program : {kWineTestingProgram, kShippedProgram}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " " << program);
      std::unique_ptr<CompanionProcess> companion = CompanionProcess::Launch(
          program, c.arguments,
          c.stdin_from_file ? input_file : base::FilePath());
      ASSERT_TRUE(companion);
      companion->CloseStdin();
      EXPECT_EQ(c.exit_code, companion->WaitForExit());
      EXPECT_EQ("", companion->RemainingStdout());
      EXPECT_EQ("", companion->Stderr());
    }
  }
}

}  // namespace
}  // namespace kestrel_mcp
