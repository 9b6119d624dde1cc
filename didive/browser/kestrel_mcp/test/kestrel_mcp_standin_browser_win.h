#ifndef DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_STANDIN_BROWSER_WIN_H_
#define DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_STANDIN_BROWSER_WIN_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"

namespace kestrel_mcp {

// A fresh directory below the system's temp folder, removed with all it
// holds when this goes.
class ScopedTestDirectory {
 public:
  ScopedTestDirectory();
  ScopedTestDirectory(const ScopedTestDirectory&) = delete;
  ScopedTestDirectory& operator=(const ScopedTestDirectory&) = delete;
  ~ScopedTestDirectory();

  bool Create();
  const base::FilePath& path() const { return path_; }

 private:
  base::FilePath path_;
};

// Deletes `path` and, for a directory, everything below it.
bool DeletePathRecursively(const base::FilePath& path);

// kestrel.exe, the stand-in browser, run for one test. It lies next to the
// test program, where ExpectedBrowserPath looks for the browser. See
// platform/browser/standin_main.cc for its switches.
class StandinBrowser {
 public:
  // Starts it with --root=`root` and `switches` ("--name=value" each) and
  // waits for its "ready" line. Nothing when it cannot start or ends first.
  static std::unique_ptr<StandinBrowser> Launch(
      const base::FilePath& root,
      const std::vector<std::wstring>& switches = {});

  StandinBrowser(const StandinBrowser&) = delete;
  StandinBrowser& operator=(const StandinBrowser&) = delete;
  // Ends the program if it still runs.
  ~StandinBrowser();

  static base::FilePath ExecutablePath();

  const base::FilePath& record_path() const { return record_path_; }
  // The pipe named in the record.
  const std::string& endpoint() const { return endpoint_; }
  HANDLE process() const { return process_.Get(); }
  DWORD process_id() const { return process_id_; }

  // The next line the program prints, without its LF; nothing once its
  // output has ended.
  std::optional<std::string> ReadLine();
  // The next line the program has printed, without waiting for one; nothing
  // when no whole line is there yet or its output has ended.
  std::optional<std::string> ReadLineIfPrinted();
  // Its exit code, once it has ended within `timeout`.
  std::optional<DWORD> WaitForExit(base::TimeDelta timeout);
  void Terminate();

 private:
  StandinBrowser();

  base::win::ScopedHandle process_;
  DWORD process_id_ = 0;
  base::win::ScopedHandle output_;
  std::string pending_output_;
  base::FilePath record_path_;
  std::string endpoint_;
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_STANDIN_BROWSER_WIN_H_
