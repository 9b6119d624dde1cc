/*
 * Runs a real child process as the browser and gives tests its output, record path and pipe name.
 * Launch starts the program with its standard output on an anonymous pipe, waits for the ready
 * line, then reads the record file named there to learn the endpoint. ReadLine and
 * ReadLineIfPrinted share one buffer of bytes not yet handed out, so they can be mixed without
 * losing text. The temporary directory helpers create a randomly named folder and remove it
 * afterwards.
 */
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_standin_browser_win.h"

#include <utility>

#include "base/base_paths.h"
#include "base/json/json_reader.h"
#include "base/path_service.h"
#include "base/rand_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/values.h"

namespace kestrel_mcp {

namespace {

constexpr char kReadyPrefix[] = "ready ";

// Returns nothing only when the file cannot be opened. An empty file gives an empty string, and a
// failed read ends the text as the end of the file does.
std::optional<std::string> ReadWholeFile(const base::FilePath& path) {
  base::win::ScopedHandle file(
      ::CreateFileW(path.value().c_str(), GENERIC_READ, FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid())
    return std::nullopt;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) &&
         read > 0) {
    text.append(buffer, read);
  }
  return text;
}

}  // namespace

ScopedTestDirectory::ScopedTestDirectory() = default;

ScopedTestDirectory::~ScopedTestDirectory() {
  if (!path_.empty())
    DeletePathRecursively(path_);
}

bool ScopedTestDirectory::Create() {
  base::FilePath temp;
  if (!base::PathService::Get(base::DIR_TEMP, &temp))
    return false;
  uint8_t random[8];
  base::RandBytes(random, sizeof(random));
  std::wstring name = L"kestrel-test-";
  // Two hex digits for each byte, high half first: 0xA7 adds "a7". Eight bytes give 16 digits.
  for (uint8_t b : random)
    name += L"0123456789abcdef"[b >> 4], name += L"0123456789abcdef"[b & 15];
  base::FilePath path = temp.Append(name);
  // This fails if the name already exists, so path_ is set only for a directory made here, and the
  // destructor deletes nothing else.
  if (!::CreateDirectoryW(path.value().c_str(), nullptr))
    return false;
  path_ = path;
  return true;
}

bool DeletePathRecursively(const base::FilePath& path) {
  const DWORD attributes = ::GetFileAttributesW(path.value().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return false;
  // A reparse point, such as a junction or a directory link, is removed as a link and not entered.
  // Otherwise the deletion would reach files outside the tree.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      return ::RemoveDirectoryW(path.value().c_str()) != FALSE;
    return ::DeleteFileW(path.value().c_str()) != FALSE;
  }
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileW(path.Append(L"*").value().c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // Following these two entries would recurse into the directory itself and its parent.
      if (name != L"." && name != L"..")
        DeletePathRecursively(path.Append(name));
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
  }
  // Works only on an empty directory, so it also reports failure when something below could not be
  // deleted.
  return ::RemoveDirectoryW(path.value().c_str()) != FALSE;
}

StandinBrowser::StandinBrowser() = default;

StandinBrowser::~StandinBrowser() {
  Terminate();
}

// static
base::FilePath StandinBrowser::ExecutablePath() {
  base::FilePath directory;
  if (!base::PathService::Get(base::DIR_EXE, &directory))
    return base::FilePath();
  return directory.Append(L"kestrel.exe");
}

// static
std::unique_ptr<StandinBrowser> StandinBrowser::Launch(
    const base::FilePath& root,
    const std::vector<std::wstring>& switches) {
  const base::FilePath program = ExecutablePath();
  // Each argument is quoted so that spaces in paths do not split it. Quotes inside a value are not
  // escaped, so values must not contain them or end in a backslash.
  std::wstring command_line =
      L"\"" + program.value() + L"\" \"--root=" + root.value() + L"\"";
  for (const std::wstring& switch_text : switches)
    command_line += L" \"" + switch_text + L"\"";

  // The child can use the pipe's write end only if that handle is inheritable. Inheritance is
  // switched off again for the read end, which stays with this process.
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inheritable, 0))
    return nullptr;
  base::win::ScopedHandle output(read_end);
  base::win::ScopedHandle child_output(write_end);
  ::SetHandleInformation(output.Get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = child_output.Get();
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(program.value().c_str(), command_line.data(), nullptr,
                        nullptr, /*bInheritHandles=*/TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return nullptr;
  }
  ::CloseHandle(info.hThread);
  // While this copy of the write end is open, the pipe never reports its end, and ReadLine would
  // wait forever after the child exits.
  child_output.Close();

  // The object owns the process from here on, so each early return below also terminates the
  // child.
  auto browser = std::unique_ptr<StandinBrowser>(new StandinBrowser());
  browser->process_.Set(info.hProcess);
  browser->process_id_ = info.dwProcessId;
  browser->output_ = std::move(output);

  std::optional<std::string> ready = browser->ReadLine();
  // A search from position 0 backwards can match only at the start, so this tests for the prefix.
  if (!ready || ready->rfind(kReadyPrefix, 0) != 0)
    return nullptr;
  // sizeof counts the terminating null: 7 - 1 skips the six characters of the prefix, and the rest
  // is the path.
  browser->record_path_ = base::FilePath::FromUTF8Unsafe(
      std::string_view(*ready).substr(sizeof(kReadyPrefix) - 1));

  std::optional<std::string> record = ReadWholeFile(browser->record_path_);
  std::optional<base::Value::Dict> dict =
      record ? base::JSONReader::ReadDict(*record) : std::nullopt;
  const std::string* endpoint = dict ? dict->FindString("endpoint") : nullptr;
  if (!endpoint)
    return nullptr;
  browser->endpoint_ = *endpoint;
  return browser;
}

// Blocks until a whole line is buffered. After "a\r\nb" it returns "a" and keeps "b" for the next
// call; a last piece without a line feed is never returned.
std::optional<std::string> StandinBrowser::ReadLine() {
  for (;;) {
    const size_t lf = pending_output_.find('\n');
    if (lf != std::string::npos) {
      std::string line = pending_output_.substr(0, lf);
      pending_output_.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      return line;
    }
    char buffer[4096];
    DWORD read = 0;
    if (!output_.IsValid() ||
        !::ReadFile(output_.Get(), buffer, sizeof(buffer), &read, nullptr) ||
        read == 0) {
      return std::nullopt;
    }
    pending_output_.append(buffer, read);
  }
}

std::optional<std::string> StandinBrowser::ReadLineIfPrinted() {
  for (;;) {
    if (pending_output_.find('\n') != std::string::npos)
      return ReadLine();
    // Peeking shows how many bytes are waiting without blocking. It fails once the child has
    // closed its end and the pipe is drained.
    DWORD available = 0;
    if (!output_.IsValid() ||
        !::PeekNamedPipe(output_.Get(), nullptr, 0, nullptr, &available,
                         nullptr) ||
        available == 0) {
      return std::nullopt;
    }
    // Asks for no more than the peek reported, so the read has data at once. The loop then checks
    // again, as the bytes may still not complete a line.
    std::string chunk(available, '\0');
    DWORD read = 0;
    if (!::ReadFile(output_.Get(), chunk.data(), available, &read, nullptr) ||
        read == 0) {
      return std::nullopt;
    }
    pending_output_.append(chunk, 0, read);
  }
}

std::optional<DWORD> StandinBrowser::WaitForExit(base::TimeDelta timeout) {
  // Rounded up so that a timeout below one millisecond does not become a mere poll.
  if (::WaitForSingleObject(
          process_.Get(),
          static_cast<DWORD>(timeout.InMillisecondsRoundedUp())) !=
      WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_.Get(), &code))
    return std::nullopt;
  return code;
}

void StandinBrowser::Terminate() {
  if (!process_.IsValid())
    return;
  // A zero timeout only asks whether the process still runs; one that has ended keeps its own exit
  // code. Termination is asynchronous, hence the wait that follows it. The handle stays open, so
  // WaitForExit still works afterwards.
  if (::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_.Get(), 99);
    ::WaitForSingleObject(process_.Get(), INFINITE);
  }
}

}  // namespace kestrel_mcp
