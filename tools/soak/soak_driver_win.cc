// The soak driver, a Windows program run under Wine by tools/soak/run.sh.
// It starts the stand-in browser (kestrel.exe) and kestrel-mcp itself, talks
// MCP to the companion over CreatePipe'd stdio for a fixed time, and breaks
// the browser side now and then: the browser killed and started again (same
// root and pairing id, so the same record path with a new credential and
// pipe), killed with slow calls pending, restarted misbehaving for a while,
// and the bridge turned off and on from the client. Every frame the
// companion writes goes through one ledger.
//
// It uses the Win32 API and the standard library only, with a JSON reader
// of its own, so that its checks do not share code with the companion.
//
// Switches (all required but --seed and --seconds):
//   --companion=PATH   kestrel-mcp-wine-testing.exe
//   --browser=PATH     kestrel.exe
//   --root=DIR         where the stand-in writes its records
//   --seconds=N        how long the mix runs (600)
//   --seed=N           the seed of every random choice (from the clock)
//
// Prints the ledger's summary on stdout; exit code 0 only when the ledger
// holds no mismatch and the companion ended with 0 after its input ended.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace soak {
namespace {

constexpr int kMiB = 1024 * 1024;
// Has to equal the companion's own limit: Burst sends this many calls and accepts no refusal,
// while Overflow sends one more and demands one.
constexpr int kMaxPending = 32;
// Await spends this on a whole batch of ids, not on each id in turn.
constexpr DWORD kReplyWaitMs = 30000;

// The companion's fixed error texts (kestrel_mcp_companion_server.cc).
constexpr std::string_view kTooManyPending = "Too many pending requests";
constexpr std::string_view kBridgeUnavailable =
    "Kestrel browser bridge is unavailable";
constexpr std::string_view kNotRunning =
    "Kestrel is not running, or Local MCP is turned off. Open Kestrel, then "
    "try again.";
constexpr std::string_view kRefused =
    "Kestrel refused the connection. Check Local MCP in Kestrel Settings, then "
    "try again.";
constexpr std::string_view kBridgeClosed = "Kestrel browser bridge closed";
constexpr std::string_view kInvalidEnvelope =
    "Invalid browser response envelope";
// Take compares whole messages with these, so a change of wording in the companion shows up as a
// mismatch. kTooManyPending is left out because flags of its own in Sent decide when it is right.
constexpr std::string_view kFaultTexts[] = {
    kBridgeUnavailable, kNotRunning, kRefused, kBridgeClosed, kInvalidEnvelope};

// ---------------------------------------------------------------------------
// A small JSON reader: enough to check frames.

struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  // The default stands for a parsed null as well, so the reader sets no type when it meets that
  // literal.
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  // True when the number was written without a fraction, an exponent or a sign after its first
  // character; Take accepts no other kind of id.
  bool integral = false;
  std::string text;
  std::vector<Json> items;
  // Kept as a list in the order read, duplicates included, so that Take can tell from the size
  // that a frame has exactly the members it should.
  std::vector<std::pair<std::string, Json>> members;

  // The first member of that name wins. A value that is not an object gives null instead of an
  // error, so callers may ask without checking the type first.
  const Json* Find(std::string_view key) const {
    if (type != Type::kObject)
      return nullptr;
    for (const auto& [name, value] : members) {
      if (name == key)
        return &value;
    }
    return nullptr;
  }
  const std::string* FindString(std::string_view key) const {
    const Json* value = Find(key);
    return value && value->type == Type::kString ? &value->text : nullptr;
  }
};

// A recursive descent parser over one cursor, at_. A method that succeeds leaves the cursor just
// behind what it took. A failure ends the whole parse, except in Literal, which leaves the cursor
// where it was so that Value can try the next form. The text is only viewed, so it must outlive
// the reader.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::optional<Json> Read() {
    Json value;
    if (!Value(&value, 0))
      return std::nullopt;
    Space();
    // One value must fill the whole line; two objects run together on one line are refused here.
    if (at_ != text_.size())
      return std::nullopt;
    return value;
  }

 private:
  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                  text_[at_] == '\r' || text_[at_] == '\n')) {
      ++at_;
    }
  }
  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word)
      return false;
    at_ += word.size();
    return true;
  }
  bool Value(Json* out, int depth) {
    // Bounds the recursion, so that a deeply nested frame is refused before it can use up the
    // stack. The outermost value has depth 0.
    if (depth > 64)
      return false;
    Space();
    if (at_ >= text_.size())
      return false;
    const char c = text_[at_];
    if (c == '{') {
      out->type = Json::Type::kObject;
      ++at_;
      Space();
      // The empty object is handled ahead of the loop. Inside the loop a key is required after
      // each comma, so a trailing comma as in {"a":1,} is refused.
      if (at_ < text_.size() && text_[at_] == '}') {
        ++at_;
        return true;
      }
      for (;;) {
        Space();
        std::string key;
        if (!String(&key))
          return false;
        Space();
        if (at_ >= text_.size() || text_[at_] != ':')
          return false;
        ++at_;
        Json value;
        if (!Value(&value, depth + 1))
          return false;
        out->members.emplace_back(std::move(key), std::move(value));
        Space();
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < text_.size() && text_[at_] == '}') {
          ++at_;
          return true;
        }
        return false;
      }
    }
    if (c == '[') {
      out->type = Json::Type::kArray;
      ++at_;
      Space();
      // As with objects, only an empty array may close here. In [1,] the bracket after the comma
      // reaches Number, which takes no character and fails.
      if (at_ < text_.size() && text_[at_] == ']') {
        ++at_;
        return true;
      }
      for (;;) {
        Json value;
        if (!Value(&value, depth + 1))
          return false;
        out->items.push_back(std::move(value));
        Space();
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < text_.size() && text_[at_] == ']') {
          ++at_;
          return true;
        }
        return false;
      }
    }
    if (c == '"') {
      out->type = Json::Type::kString;
      return String(&out->text);
    }
    if (Literal("true")) {
      out->type = Json::Type::kBool;
      out->boolean = true;
      return true;
    }
    if (Literal("false")) {
      out->type = Json::Type::kBool;
      return true;
    }
    if (Literal("null"))
      return true;
    // Whatever matched none of the forms above ends up here, so an unknown word fails as a number
    // without digits.
    return Number(out);
  }
  // Gathers every character that can occur in a number and leaves the grammar to strtod, which has
  // to use up all of them. For "1-2" it stops after the 1, so the value is refused; a lone "-"
  // fails the same way.
  bool Number(Json* out) {
    const size_t start = at_;
    bool integral = true;
    // A leading minus is taken before the loop, where a sign would clear the integral flag; -5
    // therefore stays integral.
    if (at_ < text_.size() && text_[at_] == '-')
      ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c >= '0' && c <= '9') {
        ++at_;
      } else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
        integral = false;
        ++at_;
      } else {
        break;
      }
    }
    if (at_ == start)
      return false;
    // strtod needs a terminating null, which a view into the middle of the line does not have,
    // hence the copy.
    const std::string digits(text_.substr(start, at_ - start));
    char* end = nullptr;
    out->type = Json::Type::kNumber;
    out->number = std::strtod(digits.c_str(), &end);
    out->integral = integral;
    return end == digits.c_str() + digits.size();
  }
  // Takes a string with both its quotes and appends the decoded text to out. Object keys come
  // through here too, so a key without quotes fails at the first check.
  bool String(std::string* out) {
    if (at_ >= text_.size() || text_[at_] != '"')
      return false;
    ++at_;
    for (;;) {
      // Plain runs are copied in one go: answers of 7 MiB are one string.
      const size_t stop = text_.find_first_of("\"\\", at_);
      if (stop == std::string_view::npos)
        return false;
      for (size_t i = at_; i < stop; ++i) {
        // JSON wants control characters escaped. The cast matters where char is signed: without it
        // the bytes of UTF-8 text from 0x80 up would be negative and be refused as well.
        if (static_cast<unsigned char>(text_[i]) < 0x20)
          return false;
      }
      out->append(text_.substr(at_, stop - at_));
      at_ = stop;
      if (text_[at_] == '"') {
        ++at_;
        return true;
      }
      if (at_ + 1 >= text_.size())
        return false;
      const char e = text_[at_ + 1];
      at_ += 2;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out->push_back(e);
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u': {
          if (at_ + 4 > text_.size())
            return false;
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = text_[at_ + i];
            code <<= 4;
            if (h >= '0' && h <= '9')
              code |= h - '0';
            else if (h >= 'a' && h <= 'f')
              code |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
              code |= h - 'A' + 10;
            else
              return false;
          }
          at_ += 4;
          // Only the ASCII range is ever expected here; the rest is kept
          // as a marker.
          out->push_back(code < 0x80 ? static_cast<char>(code) : '?');
          break;
        }
        default:
          return false;
      }
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

// Escapes quotes and backslashes but not control characters, so the text passed in must have none.
// A raw line feed would also split the request, as requests are sent one to a line.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// ---------------------------------------------------------------------------

[[noreturn]] void Fail(const std::string& what) {
  // Ends the run at once with code 2 and no summary, which sets it apart from code 1, a finished
  // run with mismatches. It is meant for states in which going on would tell nothing.
  std::fprintf(stderr, "soak: %s\n", what.c_str());
  std::fflush(stderr);
  ::ExitProcess(2);
}

// Milliseconds since the system started. Deadlines built on it do not move when the wall clock is
// set, and 64 bits keep it from wrapping.
ULONGLONG NowMs() {
  return ::GetTickCount64();
}

// Lines read from a handle on a thread of their own, so that every wait
// has a time limit.
class LineQueue {
 public:
  // Takes over the handle, which the destructor closes. The thread is started last because it uses
  // the lock and the condition variable from its first read on.
  explicit LineQueue(HANDLE handle) : handle_(handle) {
    ::InitializeCriticalSection(&lock_);
    ::InitializeConditionVariable(&ready_);
    thread_ = ::CreateThread(nullptr, 0, &LineQueue::Main, this, 0, nullptr);
    if (!thread_)
      Fail("cannot start a reader thread");
  }
  // The wait has no limit: the reader returns only when its read fails or brings nothing, which
  // for a pipe means that the write ends are closed. The child must therefore have ended, or be
  // about to, before its queue is destroyed.
  ~LineQueue() {
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
    ::CloseHandle(handle_);
    ::DeleteCriticalSection(&lock_);
  }

  // The next line, or nothing when none came in `wait_ms` or the stream
  // ended (see ended()).
  std::optional<std::string> Next(DWORD wait_ms) {
    ::EnterCriticalSection(&lock_);
    // The deadline is fixed once. A wait can wake without a line being there, and each further
    // round then waits for what is left of the time, not for all of it again.
    const ULONGLONG until = NowMs() + wait_ms;
    // Lines still queued are handed out even after the stream has ended, so nothing that the child
    // wrote before its death is lost.
    while (lines_.empty() && !ended_) {
      const ULONGLONG now = NowMs();
      if (now >= until)
        break;
      ::SleepConditionVariableCS(&ready_, &lock_,
                                 static_cast<DWORD>(until - now));
    }
    std::optional<std::string> line;
    if (!lines_.empty()) {
      line = std::move(lines_.front());
      lines_.pop_front();
    }
    ::LeaveCriticalSection(&lock_);
    return line;
  }

  bool ended() {
    ::EnterCriticalSection(&lock_);
    // True only once the last line has been taken too, so a loop that runs until ended() has seen
    // all of them.
    const bool ended = ended_ && lines_.empty();
    ::LeaveCriticalSection(&lock_);
    return ended;
  }
  // Bytes after the last line feed when the stream ended.
  size_t unterminated_bytes() {
    ::EnterCriticalSection(&lock_);
    // The remainder is stored when the reader stops; until then this gives 0, whatever half a line
    // may be on its way.
    const size_t bytes = partial_.size();
    ::LeaveCriticalSection(&lock_);
    return bytes;
  }
  uint64_t total_bytes() {
    ::EnterCriticalSection(&lock_);
    // Counts raw bytes as they are read, line feeds and an unterminated rest included. Run uses it
    // to tell whether anything at all came on stderr.
    const uint64_t bytes = total_bytes_;
    ::LeaveCriticalSection(&lock_);
    return bytes;
  }

 private:
  // CreateThread takes a plain function, so the object travels as the thread's argument.
  static DWORD WINAPI Main(void* self) {
    static_cast<LineQueue*>(self)->Loop();
    return 0;
  }
  void Loop() {
    std::vector<char> buffer(64 * 1024);
    std::string pending;
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()),
                      &got, nullptr) ||
          got == 0) {
        break;
      }
      // The bytes kept from earlier reads hold no line feed, so the search starts behind them; a
      // line of 7 MiB would otherwise be searched again for each 64 KiB piece. With "ab" kept and
      // "c\nd" read, the search starts at 2, finds 3, cuts the line "abc" and keeps "d".
      const size_t scan = pending.size();
      pending.append(buffer.data(), got);
      std::vector<std::string> complete;
      size_t start = 0;
      for (size_t lf = pending.find('\n', scan); lf != std::string::npos;
           lf = pending.find('\n', lf + 1)) {
        // The line feed is dropped but a carriage return before it stays. StartBrowser strips it,
        // and the JSON reader skips it as white space.
        complete.emplace_back(pending, start, lf - start);
        start = lf + 1;
      }
      pending.erase(0, start);
      ::EnterCriticalSection(&lock_);
      // The cutting is done before the lock is taken, so the lock covers no more than the count
      // and the moves into the queue.
      total_bytes_ += got;
      for (std::string& line : complete)
        lines_.push_back(std::move(line));
      ::LeaveCriticalSection(&lock_);
      ::WakeAllConditionVariable(&ready_);
    }
    ::EnterCriticalSection(&lock_);
    // The end and the leftover bytes are published under one lock, so whoever sees the end also
    // sees the right leftover.
    ended_ = true;
    partial_ = std::move(pending);
    ::LeaveCriticalSection(&lock_);
    ::WakeAllConditionVariable(&ready_);
  }

  HANDLE handle_;
  HANDLE thread_ = nullptr;
  // Guards lines_, partial_, total_bytes_ and ended_, which the reader thread and the driver's
  // thread share.
  CRITICAL_SECTION lock_;
  CONDITION_VARIABLE ready_;
  std::deque<std::string> lines_;
  std::string partial_;
  uint64_t total_bytes_ = 0;
  bool ended_ = false;
};

// Closes no handle when it goes away: KillBrowser closes the browser's process handle, and Run
// closes the companion's input. The two queues own their own pipe ends.
struct Child {
  HANDLE process = nullptr;
  HANDLE input = nullptr;  // Our end of its stdin; null when not piped.
  std::unique_ptr<LineQueue> output;
  std::unique_ptr<LineQueue> errors;
};

// Starts a process whose stdout is always piped, with stdin and stderr piped or tied to NUL. The
// command line is taken by value because CreateProcessW needs a buffer that it may write to.
Child StartChild(std::wstring command_line, bool pipe_input, bool pipe_errors) {
  // Makes both ends of each new pipe inheritable, so our own end is taken out again after each
  // CreatePipe. If a child inherited the write end of a stdin pipe, closing ours would no longer
  // end that input.
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE child_in = nullptr, to_child = nullptr;
  HANDLE from_child = nullptr, child_out = nullptr;
  HANDLE err_from_child = nullptr, child_err = nullptr;
  if (!::CreatePipe(&from_child, &child_out, &inherit, 0))
    Fail("CreatePipe failed");
  ::SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0);
  if (pipe_input) {
    if (!::CreatePipe(&child_in, &to_child, &inherit, 0))
      Fail("CreatePipe failed");
    ::SetHandleInformation(to_child, HANDLE_FLAG_INHERIT, 0);
  } else {
    // Reading from NUL reports the end of input at once, so the child cannot wait for input that
    // never comes.
    child_in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  }
  if (pipe_errors) {
    if (!::CreatePipe(&err_from_child, &child_err, &inherit, 0))
      Fail("CreatePipe failed");
    ::SetHandleInformation(err_from_child, HANDLE_FLAG_INHERIT, 0);
  } else {
    child_err = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_in;
  startup.hStdOutput = child_out;
  startup.hStdError = child_err;
  PROCESS_INFORMATION info = {};
  // The child's ends are closed right after the start. If this process kept the write end of
  // stdout or stderr, the reader would not see the stream end when the child dies, and the
  // LineQueue destructor would wait forever.
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, nullptr, &startup, &info)) {
    Fail("cannot start a child process");
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(child_in);
  ::CloseHandle(child_out);
  ::CloseHandle(child_err);
  Child child;
  child.process = info.hProcess;
  child.input = to_child;
  child.output = std::make_unique<LineQueue>(from_child);
  // Stays null for a child whose stderr goes to NUL; errors may be used only after a start with
  // pipe_errors set.
  if (err_from_child)
    child.errors = std::make_unique<LineQueue>(err_from_child);
  return child;
}

// One byte becomes one wide character, which is right for ASCII text. The cast keeps a byte from
// 0x80 up from being widened as a negative number.
std::wstring Widen(std::string_view text) {
  std::wstring out;
  for (char c : text)
    out.push_back(static_cast<unsigned char>(c));
  return out;
}

// ---------------------------------------------------------------------------

enum class Call {
  // The order is tied to kNames in Send, which is indexed by the value; a new call needs its name
  // at the same place there.
  kEcho,
  kBlob,
  kSlow,
  kChangeTools,
  kToolsList,
  kConnect,
  kDisconnect
};

// One entry of the ledger. The sender fills in what was asked and which answers are right, and
// Take fills in what came back and judges it by those flags.
struct Sent {
  Call call = Call::kEcho;
  std::string echo_text;
  int blob_bytes = 0;
  // An error with one of kFaultTexts is a right answer.
  bool fault = false;
  // Only an error is a right answer (a misbehaving browser).
  bool must_fail = false;
  // Only kTooManyPending is a right answer.
  bool expect_too_many = false;
  // kTooManyPending is also a right answer.
  bool may_be_too_many = false;
  // With this set, an answer and no answer are both fine, and Await no longer waits for the id.
  bool cancelled = false;
  int replies = 0;
  // Says that a result came instead of an error, even if the result did not fit the call.
  bool result = false;
  std::string result_text;
  std::string error_text;
};

// Drives the run from a single thread. Send enters each request in sent_, Take checks each frame
// against it, and the mix and fault methods send calls and then wait in Await, so frames are
// judged while some method is waiting. Mismatches are collected and mostly do not stop the run.
class Soak {
 public:
  Soak(std::wstring companion,
       std::wstring browser,
       std::wstring root,
       uint64_t seed,
       int seconds)
      : companion_path_(std::move(companion)),
        browser_path_(std::move(browser)),
        root_(std::move(root)),
        random_(seed),
        seed_(seed),
        seconds_(seconds) {}

  int Run();

 private:
  // The stand-in browser.
  void StartBrowser(const char* misbehaviour);
  void KillBrowser();

  // Requests.
  uint64_t Send(Call call, std::string_view arguments, Sent sent);
  uint64_t Echo(bool fault = false);
  void Notify(std::string_view line);
  void Write(std::string_view line);
  // Reads frames until every id in `ids` that is not cancelled has its
  // reply, or a wait runs out (a mismatch).
  void Await(const std::vector<uint64_t>& ids);
  // Reads what comes within `ms`.
  void Drain(DWORD ms);
  void Take(const std::string& line);
  void Mismatch(const std::string& what);
  void CheckAlive();

  // The client's mix.
  void SmallCall();
  void Burst();
  void Blob(int bytes);
  void CancelSlow();
  void ChangeTools();
  void Overflow();

  // Faults.
  void FaultRestart();
  void FaultKillWithPending();
  void FaultMisbehave();
  void FaultDisconnect();
  // Echoes, fault-marked, until one comes back with a result.
  void Recover(const char* fault);
  // Opens the time in which bridge errors are right answers. Calls still without a reply are
  // marked here, and Send marks later ones while in_fault_ is set; Recover closes it. It has to
  // come before the frames caused by the fault are read, since Take judges them by these marks.
  void BeginFault() {
    in_fault_ = true;
    for (auto& [id, sent] : sent_) {
      if (sent.replies == 0)
        sent.fault = true;
    }
  }

  // Gives 0 up to below - 1, so below must be at least 1. Choices drawn here and in Echo come from
  // the one seeded generator.
  int Random(int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(random_);
  }

  const std::wstring companion_path_;
  const std::wstring browser_path_;
  const std::wstring root_;
  std::mt19937_64 random_;
  const uint64_t seed_;
  const int seconds_;

  Child browser_;
  // Set by the first browser start. The companion is started once with this path, so each later
  // browser has to write to the same one.
  std::string record_path_;
  Child companion_;
  // From here on the companion's end is expected and CheckAlive keeps quiet.
  bool input_closed_ = false;
  bool early_exit_reported_ = false;
  bool in_fault_ = false;
  bool extra_tool_ = false;

  // Starts at 1 because Run uses id 0 for initialize by hand; next_id_ - 1 is thus the number of
  // requests in the ledger.
  uint64_t next_id_ = 1;
  // Entries are never removed, so a late or second reply still finds its call. References into a
  // std::map stay valid when entries are added, which ChangeTools relies on across its second
  // Send.
  std::map<uint64_t, Sent> sent_;
  std::map<std::string, int> requests_by_kind_;
  std::map<std::string, int> replies_by_kind_;
  std::map<std::string, int> faults_;
  std::vector<std::string> mismatches_;
  int list_changed_ = 0;
  // Counts replies read after the cancel was noted. A slow call whose answer was read before its
  // cancel was sent is in neither of these two counters.
  int cancelled_answered_ = 0;
  int cancelled_silent_ = 0;
};

void Soak::Mismatch(const std::string& what) {
  // Only the first 20 are printed, to keep a broken run readable, but all are stored and counted
  // for the exit code.
  if (mismatches_.size() < 20)
    std::printf("MISMATCH: %s\n", what.c_str());
  std::fflush(stdout);
  mismatches_.push_back(what);
}

// Starts a browser and returns only when it has reported itself ready. Its time limit is the run's
// length plus ten minutes: for 600 seconds the switch is 1200000.
void Soak::StartBrowser(const char* misbehaviour) {
  std::wstring command = L"\"" + browser_path_ + L"\" --root=\"" + root_ +
                         L"\" --pairing-id=soak --connections=100000000" +
                         L" --timeout-ms=" +
                         std::to_wstring((seconds_ + 600) * 1000);
  if (misbehaviour)
    command += L" --misbehave=" + Widen(misbehaviour);
  browser_ = StartChild(command, /*pipe_input=*/false, /*pipe_errors=*/false);
  std::optional<std::string> line = browser_.output->Next(30000);
  if (!line || line->rfind("ready ", 0) != 0)
    Fail("the stand-in browser did not start");
  // Drops the 6 characters of "ready "; the rest of the line is the record path.
  std::string path = line->substr(6);
  while (!path.empty() && (path.back() == '\r' || path.back() == '\n'))
    path.pop_back();
  if (record_path_.empty())
    record_path_ = path;
  else if (path != record_path_)
    Mismatch("the restarted browser wrote " + path + ", not " + record_path_);
  extra_tool_ = false;
}

void Soak::KillBrowser() {
  ::TerminateProcess(browser_.process, 9);
  ::WaitForSingleObject(browser_.process, 30000);
  ::CloseHandle(browser_.process);
  // The queue may go only after the process has ended, because its destructor waits for the reader
  // thread, which ends with the pipe. Output not read by now is dropped.
  browser_.output.reset();
  browser_.process = nullptr;
}

// WriteFile may take less than asked, so it is repeated with the rest. It can block while the pipe
// is full, but the reader threads go on emptying the companion's stdout and stderr, so the two
// processes do not end up waiting for each other.
void Soak::Write(std::string_view line) {
  std::string_view data = line;
  while (!data.empty()) {
    DWORD done = 0;
    if (!::WriteFile(companion_.input, data.data(),
                     static_cast<DWORD>(data.size()), &done, nullptr) ||
        done == 0) {
      Mismatch("cannot write to the companion (did it end?)");
      Fail("the companion's input is gone");
    }
    data.remove_prefix(done);
  }
}

// Gives the call the next id and returns it without waiting. The arguments must already be JSON
// text; tools/list ignores them.
uint64_t Soak::Send(Call call, std::string_view arguments, Sent sent) {
  static const char* kNames[] = {"kestrel_echo",      "kestrel_blob",
                                 "kestrel_slow",      "kestrel_change_tools",
                                 "tools/list",        "kestrel_connect",
                                 "kestrel_disconnect"};
  const uint64_t id = next_id_++;
  sent.call = call;
  // A call sent during a fault may fail even if its sender did not say so.
  sent.fault = sent.fault || in_fault_;
  std::string line = "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id);
  if (call == Call::kToolsList) {
    line += ",\"method\":\"tools/list\"}\n";
  } else {
    line += ",\"method\":\"tools/call\",\"params\":{\"name\":\"";
    line += kNames[static_cast<int>(call)];
    line += "\",\"arguments\":";
    line += arguments;
    line += "}}\n";
  }
  std::string kind = kNames[static_cast<int>(call)];
  // Two sizes are in use, 1 MiB and 7 MiB, and 4 MiB parts them; Take makes the same cut for the
  // replies.
  if (call == Call::kBlob)
    kind += sent.blob_bytes >= 4 * kMiB ? " 7 MiB" : " 1 MiB";
  ++requests_by_kind_[kind];
  // Entered before the line is written, so the reply finds its entry however soon it comes.
  sent_.emplace(id, std::move(sent));
  Write(line);
  return id;
}

uint64_t Soak::Echo(bool fault) {
  Sent sent;
  // next_id_ is the id that Send is about to give out, so the text differs from call to call, as
  // in "soak 17 4821". An answer delivered under another call's id then fails the comparison in
  // Take.
  sent.echo_text = "soak " + std::to_string(next_id_) + " " +
                   std::to_string(random_() % 1000000);
  sent.fault = fault;
  // Built before `sent` is handed over.
  const std::string arguments = "{\"text\":" + Quote(sent.echo_text) + "}";
  return Send(Call::kEcho, arguments, std::move(sent));
}

// A notification has no id and gets no reply, so it is not entered in the ledger.
void Soak::Notify(std::string_view line) {
  Write(line);
}

void Soak::CheckAlive() {
  // A wait of 0 ms only looks whether the process has ended. While its input is open that is
  // wrong, and Fail stops the run, since no further call could be answered.
  if (!input_closed_ && !early_exit_reported_ &&
      ::WaitForSingleObject(companion_.process, 0) == WAIT_OBJECT_0) {
    early_exit_reported_ = true;
    DWORD code = 0;
    ::GetExitCodeProcess(companion_.process, &code);
    Mismatch("the companion ended before its input did, exit code " +
             std::to_string(code));
    Fail("the companion is gone");
  }
}

// Checks one frame in three steps: its shape, its id against the ledger, and its content against
// what that call may get. It takes frames in any order, and those of calls nobody is waiting for
// as well.
void Soak::Take(const std::string& line) {
  JsonReader reader(line);
  std::optional<Json> frame = reader.Read();
  if (!frame || frame->type != Json::Type::kObject) {
    Mismatch("not a JSON object on stdout: " + line.substr(0, 200));
    return;
  }
  const std::string* version = frame->FindString("jsonrpc");
  if (!version || *version != "2.0") {
    Mismatch("a frame without jsonrpc 2.0: " + line.substr(0, 200));
    return;
  }
  const Json* id = frame->Find("id");
  if (!id) {
    const std::string* method = frame->FindString("method");
    // The one notification allowed, and it may have no members but jsonrpc and method.
    if (method && *method == "notifications/tools/list_changed" &&
        frame->members.size() == 2) {
      ++list_changed_;
      return;
    }
    Mismatch("an unexpected notification: " + line.substr(0, 200));
    return;
  }
  const Json* result = frame->Find("result");
  const Json* error = frame->Find("error");
  // A reply has jsonrpc, id and one of result or error. The two negations are equal when both are
  // there or both are missing, and either case is wrong.
  if (frame->members.size() != 3 || (!result == !error)) {
    Mismatch("not a JSON-RPC reply: " + line.substr(0, 200));
    return;
  }
  if (id->type != Json::Type::kNumber || !id->integral) {
    Mismatch("a reply with an id never sent: " + line.substr(0, 200));
    return;
  }
  // The id was read as a double, which holds whole numbers exactly far beyond any count reached
  // here. Id 0 is not in the ledger, so another reply to initialize would be reported too.
  auto it = sent_.find(static_cast<uint64_t>(id->number));
  if (it == sent_.end()) {
    Mismatch("a reply with an id never sent: " + line.substr(0, 200));
    return;
  }
  const uint64_t number = it->first;
  Sent& sent = it->second;
  // The first reply has been judged already; a second one is reported and otherwise ignored, so it
  // cannot overwrite what the first one left in the entry.
  if (++sent.replies > 1) {
    Mismatch("a second reply for id " + std::to_string(number));
    return;
  }
  if (sent.cancelled)
    ++cancelled_answered_;

  if (error) {
    const std::string* message = error->FindString("message");
    const Json* code = error->Find("code");
    if (!message || !code || code->type != Json::Type::kNumber) {
      Mismatch("a malformed error: " + line.substr(0, 200));
      return;
    }
    sent.error_text = *message;
    const std::string_view text = *message;
    bool fault_text = false;
    for (std::string_view known : kFaultTexts)
      fault_text = fault_text || text == known;
    const bool too_many = text == kTooManyPending;
    // The limit error is judged by its own two flags alone, even during a fault. Other errors need
    // both a known text and a call marked for failure: "Kestrel browser bridge closed" is right
    // during a restart and a mismatch in quiet times.
    bool right = false;
    if (sent.expect_too_many)
      right = too_many;
    else if (too_many)
      right = sent.may_be_too_many;
    else
      right = fault_text && (sent.fault || sent.must_fail);
    if (!right) {
      Mismatch("id " + std::to_string(number) + ": an error that no fault " +
               "explains: " + line.substr(0, 300));
    }
    ++replies_by_kind_[too_many     ? "error: too many pending"
                       : fault_text ? "error: " + std::string(text)
                                    : "error: other"];
    return;
  }

  // A result.
  sent.result = true;
  // No return here: the result is still compared with the call and counted, so one frame can give
  // two mismatches.
  if (sent.expect_too_many || sent.must_fail) {
    Mismatch("id " + std::to_string(number) +
             ": a result where an error was due");
  }
  // Stays empty unless the content is a single item with a text, and then fails the comparison of
  // each call that is judged by its text.
  std::string text;
  if (const Json* content = result->Find("content")) {
    if (content->type == Json::Type::kArray && content->items.size() == 1) {
      if (const std::string* t = content->items[0].FindString("text"))
        text = *t;
    }
  }
  sent.result_text = text;
  bool right = false;
  std::string kind;
  switch (sent.call) {
    case Call::kEcho:
      right = text == sent.echo_text;
      kind = "result: echo";
      break;
    case Call::kBlob:
      // Length and content are both checked, so a large answer that was cut short, or mixed with
      // bytes of another frame, is noticed.
      right = text.size() == static_cast<size_t>(sent.blob_bytes) &&
              text.find_first_not_of('x') == std::string::npos;
      kind = sent.blob_bytes >= 4 * kMiB ? "result: 7 MiB blob"
                                         : "result: 1 MiB blob";
      break;
    case Call::kSlow:
      // Tests the start of the text only; the duration behind it is left unchecked.
      right = text.rfind("Finished after ", 0) == 0;
      kind = "result: slow";
      break;
    case Call::kChangeTools:
      // Either text fits at this point. ChangeTools then compares the one that came with the next
      // tools/list.
      right =
          text == "Added kestrel_extra." || text == "Removed kestrel_extra.";
      kind = "result: change tools";
      break;
    case Call::kToolsList: {
      const Json* tools = result->Find("tools");
      right = tools && tools->type == Json::Type::kArray;
      bool echo = false;
      bool extra = false;
      if (right) {
        for (const Json& tool : tools->items) {
          const std::string* name = tool.FindString("name");
          echo = echo || (name && *name == "kestrel_echo");
          extra = extra || (name && *name == "kestrel_extra");
        }
      }
      right = right && echo;
      // tools/list has no text of its own, so the field carries to ChangeTools whether the extra
      // tool was listed.
      sent.result_text = extra ? "extra" : "";
      kind = "result: tools/list";
      break;
    }
    case Call::kConnect:
      right = text == "Connected to Kestrel.";
      kind = "result: connect";
      break;
    case Call::kDisconnect:
      right = text == "Disconnected from Kestrel.";
      kind = "result: disconnect";
      break;
  }
  ++replies_by_kind_[kind];
  if (!right) {
    Mismatch("id " + std::to_string(number) +
             ": a result that does not fit the call: " + line.substr(0, 200));
  }
}

void Soak::Await(const std::vector<uint64_t>& ids) {
  // One deadline for the whole batch. When it passes, each id still open is reported and the run
  // goes on.
  ULONGLONG until = NowMs() + kReplyWaitMs;
  for (;;) {
    bool done = true;
    for (uint64_t id : ids) {
      // The ids must come from Send; the index operator would quietly add an entry for an unknown
      // one.
      const Sent& sent = sent_[id];
      if (!sent.cancelled && sent.replies == 0)
        done = false;
    }
    if (done)
      return;
    const ULONGLONG now = NowMs();
    if (now >= until) {
      for (uint64_t id : ids) {
        const Sent& sent = sent_[id];
        if (!sent.cancelled && sent.replies == 0)
          Mismatch("no reply for id " + std::to_string(id) + " in " +
                   std::to_string(kReplyWaitMs) + " ms");
      }
      return;
    }
    // Waits in slices of at most 500 ms, so that a companion that died is noticed soon and not
    // only at the deadline.
    std::optional<std::string> line =
        companion_.output->Next(std::min<DWORD>(500, until - now));
    if (line)
      Take(*line);
    else
      CheckAlive();
  }
}

void Soak::Drain(DWORD ms) {
  const ULONGLONG until = NowMs() + ms;
  for (ULONGLONG now = NowMs(); now < until; now = NowMs()) {
    std::optional<std::string> line =
        companion_.output->Next(static_cast<DWORD>(until - now));
    if (line)
      Take(*line);
  }
  CheckAlive();
}

// --- the client's mix ------------------------------------------------------

void Soak::SmallCall() {
  Await({Echo()});
}

void Soak::Burst() {
  std::vector<uint64_t> ids;
  // All 32 are sent before any reply is read, so they may fill the companion's table to its limit.
  // None is marked as possibly refused, so a limit error counts as a mismatch.
  for (int i = 0; i < kMaxPending; ++i)
    ids.push_back(Echo());
  Await(ids);
}

void Soak::Blob(int bytes) {
  Sent sent;
  sent.blob_bytes = bytes;
  Await({Send(Call::kBlob, "{\"bytes\":" + std::to_string(bytes) + "}",
              std::move(sent))});
}

void Soak::CancelSlow() {
  // A slow call, a few small ones past it, then the cancel; sometimes the
  // cancel comes so late that the answer crosses it.
  const bool late = Random(4) == 0;
  Sent sent;
  // A call of 150 ms may finish just as the cancel is sent; one of 20 seconds is still running
  // when the cancel arrives.
  const uint64_t slow =
      Send(Call::kSlow, late ? "{\"ms\":150}" : "{\"ms\":20000}", sent);
  std::vector<uint64_t> ids;
  for (int i = 0; i < 1 + Random(4); ++i)
    ids.push_back(Echo());
  // Only the echoes are awaited, which shows that a slow call ahead of them does not hold them up.
  Await(ids);
  if (late)
    ::Sleep(150);
  // Noted before the cancel is written, so an answer read from now on counts as one to a cancelled
  // call.
  sent_[slow].cancelled = true;
  Notify(
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/cancelled\","
      "\"params\":{\"requestId\":" +
      std::to_string(slow) + ",\"reason\":\"soak\"}}\n");
  // Cancels are tallied though they have no id, so the kinds in the summary can add up to more
  // than the number of requests.
  ++requests_by_kind_["notifications/cancelled"];
  // An echo after the cancel: the cancel has been seen by then.
  Await({Echo()});
}

void Soak::ChangeTools() {
  // Read before the call is sent, because the notice has no id and can be recognised only by the
  // count going up.
  const int before = list_changed_;
  const uint64_t change = Send(Call::kChangeTools, "{}", Sent());
  Await({change});
  // The notice follows the answer.
  for (int i = 0; i < 40 && list_changed_ == before; ++i)
    Drain(50);
  if (list_changed_ == before && !sent_[change].fault)
    Mismatch("no tools/list_changed after kestrel_change_tools");
  const Sent& changed = sent_[change];
  // The answer says which way the change went; the list asked for next has to agree with it.
  if (changed.result)
    extra_tool_ = changed.result_text == "Added kestrel_extra.";
  const uint64_t list = Send(Call::kToolsList, "", Sent());
  Await({list});
  const Sent& listed = sent_[list];
  if (changed.result && listed.result &&
      (listed.result_text == "extra") != extra_tool_) {
    Mismatch("tools/list disagrees with the last tools change");
  }
}

void Soak::Overflow() {
  // Cancelled calls whose confirmation may still be on its way hold places
  // in the companion's table.
  bool unsettled = false;
  // With such a call about, some of the 32 calls below may be refused as well, and they are marked
  // for it.
  for (const auto& [id, sent] : sent_)
    unsettled = unsettled || (sent.cancelled && sent.replies == 0);
  std::vector<uint64_t> ids;
  for (int i = 0; i < kMaxPending; ++i) {
    Sent sent;
    sent.may_be_too_many = unsettled;
    // The slow calls hold their places for 400 ms, long enough for the extra call sent right
    // behind them to find the table full.
    ids.push_back(Send(Call::kSlow, "{\"ms\":400}", std::move(sent)));
  }
  Sent extra;
  extra.echo_text = "never";
  extra.expect_too_many = true;
  ids.push_back(Send(Call::kEcho, "{\"text\":\"never\"}", std::move(extra)));
  Await(ids);
}

// --- faults ----------------------------------------------------------------

void Soak::Recover(const char* fault) {
  // Each try may fail with a bridge error. The first result ends the fault, and from then on an
  // error needs an explanation again. A companion that stays down is reported once, after 50
  // tries.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const uint64_t id = Echo(/*fault=*/true);
    Await({id});
    if (sent_[id].result) {
      in_fault_ = false;
      return;
    }
    ::Sleep(100);
  }
  Mismatch(std::string("the companion did not come back after ") + fault);
  in_fault_ = false;
}

void Soak::FaultRestart() {
  ++faults_["browser killed and restarted"];
  // Every answer so far has been read; a moment more and none is left in
  // the companion's output queue either. A bridge that closes while a
  // relayed answer is still queued ends the companion on purpose
  // (StdioTransport::CloseIfRelayQueued), which is not what is soaked here.
  ::Sleep(50);
  BeginFault();
  KillBrowser();
  // Now and then a call while no browser runs.
  if (Random(2) == 0)
    Await({Echo()});
  // The new browser must be up before Recover starts, or its tries would be spent on a bridge with
  // nothing behind it.
  StartBrowser(nullptr);
  Recover("a restart");
}

void Soak::FaultKillWithPending() {
  ++faults_["browser killed with slow calls pending"];
  std::vector<uint64_t> ids;
  for (int i = 0; i < 1 + Random(kMaxPending); ++i)
    ids.push_back(Send(Call::kSlow, "{\"ms\":30000}", Sent()));
  // A round trip behind them: they have reached the browser.
  Await({Echo()});
  ::Sleep(50);
  // Marks the slow calls that are still open, so that the errors caused by the kill are accepted.
  BeginFault();
  KillBrowser();
  // Each pending call has to get its error; one that stays silent is reported when the wait runs
  // out.
  Await(ids);
  for (uint64_t id : ids) {
    // The calls ask for 30 seconds and the browser is killed long before, so a result cannot be a
    // real one.
    if (sent_[id].result)
      Mismatch("a slow call answered by a killed browser");
  }
  StartBrowser(nullptr);
  Recover("a kill");
}

void Soak::FaultMisbehave() {
  static const char* kKinds[] = {"response-extra-key", "close-on-request",
                                 "drop-on-request"};
  const char* kind = kKinds[Random(3)];
  ++faults_[std::string("browser misbehaving: ") + kind];
  ::Sleep(50);
  BeginFault();
  KillBrowser();
  StartBrowser(kind);
  std::vector<uint64_t> ids;
  for (int i = 0; i < 1 + Random(3); ++i) {
    Sent sent;
    sent.echo_text = "bad";
    // Stricter than the fault mark: a result is a mismatch here, and the error has to be one of
    // the known texts.
    sent.must_fail = true;
    ids.push_back(Send(Call::kEcho, "{\"text\":\"bad\"}", std::move(sent)));
    // One at a time: each one meets the misbehaving browser.
    Await({ids.back()});
  }
  // The misbehaving browser is replaced by a normal one first, because Recover needs an echo that
  // succeeds.
  KillBrowser();
  StartBrowser(nullptr);
  Recover(kind);
}

void Soak::FaultDisconnect() {
  ++faults_["kestrel_disconnect then kestrel_connect"];
  // Sent before the fault begins, so the disconnect itself gets no allowance for errors.
  const uint64_t off = Send(Call::kDisconnect, "{}", Sent());
  Await({off});
  BeginFault();
  if (!sent_[off].result)
    Mismatch("kestrel_disconnect failed");
  // While off, calls fail (or meet the closing bridge).
  ::Sleep(100);
  const uint64_t refused = Echo();
  Await({refused});
  // The bridge may still be closing when this call arrives. Another known error is then fine too,
  // and is tallied apart.
  if (sent_[refused].result)
    Mismatch("a call went through after kestrel_disconnect");
  else if (sent_[refused].error_text != kBridgeUnavailable)
    ++faults_["  (call met the closing bridge)"];
  // An attempt may fail while the bridge comes back. The loop reports nothing itself; if no
  // attempt works, the echoes in Recover show it.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const uint64_t on = Send(Call::kConnect, "{}", Sent());
    Await({on});
    if (sent_[on].result)
      break;
    ::Sleep(100);
  }
  Recover("kestrel_connect");
}

int Soak::Run() {
  std::printf("soak: seed %llu, %d seconds\n",
              static_cast<unsigned long long>(seed_), seconds_);
  std::fflush(stdout);
  // The browser comes first, since the companion is given the record path that the browser prints.
  StartBrowser(nullptr);
  companion_ = StartChild(
      L"\"" + companion_path_ + L"\" \"" + Widen(record_path_) + L"\"",
      /*pipe_input=*/true, /*pipe_errors=*/true);
  Write(
      "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"initialize\",\"params\":{"
      "\"capabilities\":{},\"clientInfo\":{\"name\":\"soak\",\"version\":"
      "\"1\"},\"protocolVersion\":\"2025-06-18\"}}\n");
  // Read straight from the queue and not through Take, which would report id 0 as never sent.
  // Nothing else may be written to the companion before this answer.
  std::optional<std::string> answer = companion_.output->Next(30000);
  if (!answer || answer->find("\"result\"") == std::string::npos)
    Fail("the companion did not answer initialize");
  Write("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n");
  // The first calls may fail until the companion has reached the browser. The handles are counted
  // after that, so the connection is part of the starting figure.
  Recover("the start");
  DWORD handles_start = 0;
  const bool have_handles =
      ::GetProcessHandleCount(companion_.process, &handles_start);

  const ULONGLONG start = NowMs();
  const ULONGLONG end = start + static_cast<ULONGLONG>(seconds_) * 1000;
  ULONGLONG next_fault = start + 1000 + Random(4000);
  ULONGLONG next_report = start + 30000;
  int steps = 0;
  while (NowMs() < end) {
    ++steps;
    // Faults fall between steps, when the step before has finished its waits, and never in the
    // middle of one.
    if (NowMs() >= next_fault) {
      switch (Random(4)) {
        case 0:
          FaultRestart();
          break;
        case 1:
          FaultKillWithPending();
          break;
        case 2:
          FaultMisbehave();
          break;
        case 3:
          FaultDisconnect();
          break;
      }
      // Counted from the end of the fault, so even after a long recovery there are 1 to 7 seconds
      // of ordinary calls.
      next_fault = NowMs() + 1000 + Random(6000);
      continue;
    }
    // The bounds add up, so the shares in percent are: small calls 40, bursts 15, blobs of 1 MiB
    // 12, blobs of 7 MiB 2, cancels 12, tool changes 10 and overflows 9.
    const int pick = Random(100);
    if (pick < 40)
      SmallCall();
    else if (pick < 55)
      Burst();
    else if (pick < 67)
      Blob(1 * kMiB);
    else if (pick < 69)
      Blob(7 * kMiB);
    else if (pick < 81)
      CancelSlow();
    else if (pick < 91)
      ChangeTools();
    else
      Overflow();
    if (NowMs() >= next_report) {
      std::printf("soak: %llu s, %llu requests, %zu mismatches\n",
                  static_cast<unsigned long long>((NowMs() - start) / 1000),
                  static_cast<unsigned long long>(next_id_ - 1),
                  mismatches_.size());
      std::fflush(stdout);
      next_report += 30000;
    }
  }

  // Late answers to cancelled calls, if any, come now.
  Drain(500);
  // Has to be taken while the companion still runs, before its input is closed.
  DWORD handles_end = 0;
  const bool have_handles_end =
      ::GetProcessHandleCount(companion_.process, &handles_end);

  // The end of input ends the companion.
  CheckAlive();
  // Set before the handle is closed, so the exit that follows is not reported as an early one.
  input_closed_ = true;
  ::CloseHandle(companion_.input);
  companion_.input = nullptr;
  // Stays 999 when the companion has to be terminated, so that case is reported a second time as a
  // wrong exit code.
  DWORD exit_code = 999;
  if (::WaitForSingleObject(companion_.process, 15000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(companion_.process, &exit_code);
  } else {
    Mismatch("the companion did not end within 15 s of its input ending");
    ::TerminateProcess(companion_.process, 99);
    ::WaitForSingleObject(companion_.process, 15000);
  }
  // The process is gone, so its pipe runs dry and ends. The frames left in it are still judged, as
  // a late or double reply may be among them.
  while (!companion_.output->ended()) {
    if (std::optional<std::string> line = companion_.output->Next(1000))
      Take(*line);
  }
  if (companion_.output->unterminated_bytes() > 0)
    Mismatch("stdout ended inside a line");
  // Read to the end first, so that the byte count below is final. The text itself is thrown away;
  // any output on stderr is a mismatch.
  while (!companion_.errors->ended())
    companion_.errors->Next(1000);
  const uint64_t stderr_bytes = companion_.errors->total_bytes();
  if (stderr_bytes > 0)
    Mismatch("the companion wrote " + std::to_string(stderr_bytes) +
             " bytes to stderr");
  if (exit_code != 0)
    Mismatch("exit code " + std::to_string(exit_code));
  // Done after the companion has ended, so that losing the browser cannot disturb its exit.
  KillBrowser();

  int unanswered = 0;
  for (auto& [id, sent] : sent_) {
    if (sent.cancelled) {
      if (sent.replies == 0)
        ++cancelled_silent_;
    } else if (sent.replies != 1) {
      // A call that Await gave up on is reported here once more if its reply never came, so the
      // number of mismatches can be higher than the number of faulty calls.
      ++unanswered;
      Mismatch("id " + std::to_string(id) + " has " +
               std::to_string(sent.replies) + " replies");
    }
  }

  uint64_t replies = 0;
  // Adds up judged replies only; malformed frames, unknown ids and second replies are not in it.
  for (const auto& [kind, count] : replies_by_kind_)
    replies += count;
  std::printf("\nsoak summary (seed %llu, %d s, %d steps)\n",
              static_cast<unsigned long long>(seed_), seconds_, steps);
  std::printf("  requests sent: %llu\n",
              static_cast<unsigned long long>(next_id_ - 1));
  for (const auto& [kind, count] : requests_by_kind_)
    std::printf("    %-44s %8d\n", kind.c_str(), count);
  std::printf("  replies: %llu\n", static_cast<unsigned long long>(replies));
  // Cuts the name to 44 characters, as some error texts are longer than the column.
  for (const auto& [kind, count] : replies_by_kind_)
    std::printf("    %-44.44s %8d\n", kind.c_str(), count);
  std::printf("  cancelled calls: %d without a reply, %d answered anyway\n",
              cancelled_silent_, cancelled_answered_);
  std::printf("  tools/list_changed notices: %d\n", list_changed_);
  std::printf("  faults:\n");
  for (const auto& [kind, count] : faults_)
    std::printf("    %-44s %8d\n", kind.c_str(), count);
  // The handle counts are shown for the reader to compare; a growing number does not fail the run.
  if (have_handles && have_handles_end) {
    std::printf("  companion handle count: %lu at start, %lu at end%s\n",
                handles_start, handles_end,
                handles_start == 0 && handles_end == 0
                    ? " (this Wine does not count them)"
                    : "");
  } else {
    std::printf("  companion handle count: not available\n");
  }
  std::printf("  companion stderr bytes: %llu\n",
              static_cast<unsigned long long>(stderr_bytes));
  std::printf("  companion exit code after end of input: %lu\n", exit_code);
  std::printf("  unanswered requests: %d\n", unanswered);
  std::printf("  ledger mismatches: %zu\n", mismatches_.size());
  std::fflush(stdout);
  return mismatches_.empty() ? 0 : 1;
}

// Returns the value of the first matching switch. A missing switch and one with an empty value
// both give an empty string, so wmain treats them alike. The equals sign is part of the prefix, so
// a longer name with the same start does not match.
std::wstring SwitchValue(int argc, wchar_t** argv, std::wstring_view name) {
  const std::wstring prefix = L"--" + std::wstring(name) + L"=";
  for (int i = 1; i < argc; ++i) {
    std::wstring_view arg = argv[i];
    if (arg.substr(0, prefix.size()) == prefix)
      return std::wstring(arg.substr(prefix.size()));
  }
  return std::wstring();
}

}  // namespace
}  // namespace soak

int wmain(int argc, wchar_t** argv) {
  const std::wstring companion = soak::SwitchValue(argc, argv, L"companion");
  const std::wstring browser = soak::SwitchValue(argc, argv, L"browser");
  const std::wstring root = soak::SwitchValue(argc, argv, L"root");
  const std::wstring seconds = soak::SwitchValue(argc, argv, L"seconds");
  const std::wstring seed = soak::SwitchValue(argc, argv, L"seed");
  // wcstol gives 0 for text without a leading number, so such a length is refused together with
  // zero and negative ones.
  if (companion.empty() || browser.empty() || root.empty() ||
      (!seconds.empty() && std::wcstol(seconds.c_str(), nullptr, 10) <= 0)) {
    std::fputs(
        "usage: soak_driver --companion=EXE --browser=EXE --root=DIR "
        "[--seconds=N] [--seed=N]\n",
        stderr);
    return 2;
  }
  const int duration =
      seconds.empty()
          ? 600
          : static_cast<int>(std::wcstol(seconds.c_str(), nullptr, 10));
  // The seed is printed at the start and in the summary, so the same choices can be asked for
  // again, though the timing of the processes still varies.
  const uint64_t seed_value = seed.empty()
                                  ? static_cast<uint64_t>(::GetTickCount64())
                                  : std::wcstoull(seed.c_str(), nullptr, 10);
  soak::Soak run(companion, browser, root, seed_value, duration);
  return run.Run();
}
