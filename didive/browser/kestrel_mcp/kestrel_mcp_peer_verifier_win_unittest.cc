#include "didive/browser/kestrel_mcp/kestrel_mcp_peer_verifier_win.h"

#include <windows.h>

#include <cwctype>
#include <string>

#include "base/base_paths.h"
#include "base/path_service.h"
#include "base/strings/utf_string_conversions.h"
#include "base/time/time.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_win_channel.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_standin_browser_win.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

bool MakeFile(const base::FilePath& path) {
  // CREATE_NEW fails if the name is taken, so a case that makes the same name twice is caught. The
  // handle closes on return and leaves an empty file, which is enough because the lookup reads
  // attributes only.
  base::win::ScopedHandle file(::CreateFileW(
      path.value().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  return file.IsValid();
}

bool MakeDirectory(const base::FilePath& path) {
  return ::CreateDirectoryW(path.value().c_str(), nullptr) != FALSE;
}

// Flips the case of every letter.
std::wstring SwapCase(std::wstring text) {
  // Swapping rather than upper-casing changes every path that contains a letter, even one already
  // in capitals.
  for (wchar_t& c : text)
    c = std::iswupper(c) ? std::towlower(c) : std::towupper(c);
  return text;
}

TEST(ExpectedBrowserPathTest, CandidatesInOrder) {
  // kestrel_file and kestrel_directory both claim the name kestrel.exe, so a row may set only one
  // of them.
  struct Case {
    const char* name;
    bool kestrel_file;
    bool kestrel_directory;
    bool didive_file;
    const wchar_t* expected;  // null: empty
  } cases[] = {
      {"neither", false, false, false, nullptr},
      {"kestrel only", true, false, false, L"kestrel.exe"},
      {"didive only", false, false, true, L"didive.exe"},
      {"both: kestrel first", true, false, true, L"kestrel.exe"},
      {"directory named kestrel.exe is skipped", false, true, true,
       L"didive.exe"},
      {"directory named kestrel.exe alone", false, true, false, nullptr},
  };
  for (const Case& c : cases) {
    // A new directory for each row keeps files made for one case from satisfying the next.
    ScopedTestDirectory directory;
    ASSERT_TRUE(directory.Create());
    const base::FilePath& dir = directory.path();
    if (c.kestrel_file) {
      ASSERT_TRUE(MakeFile(dir.Append(L"kestrel.exe")));
    }
    if (c.kestrel_directory) {
      ASSERT_TRUE(MakeDirectory(dir.Append(L"kestrel.exe")));
    }
    if (c.didive_file) {
      ASSERT_TRUE(MakeFile(dir.Append(L"didive.exe")));
    }
    const base::FilePath expected =
        c.expected ? dir.Append(c.expected) : base::FilePath();
    EXPECT_EQ(expected, ExpectedBrowserPathIn(dir)) << c.name;
  }
}

TEST(ExpectedBrowserPathTest, LooksNextToTheRunningProgram) {
  // The stand-in browser is built next to the tests.
  base::FilePath directory;
  // Uses the same DIR_EXE key as ExpectedBrowserPath, so both sides start from one directory. The
  // test needs kestrel.exe to be present there.
  ASSERT_TRUE(base::PathService::Get(base::DIR_EXE, &directory));
  EXPECT_EQ(directory.Append(L"kestrel.exe"), ExpectedBrowserPath());
}

// Passes only when the tests run unrestricted, outside an AppContainer, at medium integrity or
// above and with a logon SID, since those facts are asserted one by one. The separate checks show
// which fact is missing when the final match fails.
TEST(ReadTokenFactsTest, OwnTokenIsFullyReadableAndMatchesItself) {
  HANDLE raw = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw));
  base::win::ScopedHandle token(raw);
  const TokenFacts facts = ReadTokenFacts(token.Get());
  EXPECT_TRUE(facts.user_sid);
  EXPECT_TRUE(facts.logon_sid);
  EXPECT_TRUE(facts.session_id);
  // ASSERT rather than EXPECT, because the next line dereferences the optional.
  ASSERT_TRUE(facts.integrity_level);
  EXPECT_GE(*facts.integrity_level, kMinimumPeerIntegrityLevel);
  ASSERT_TRUE(facts.is_app_container);
  EXPECT_FALSE(*facts.is_app_container);
  EXPECT_FALSE(facts.is_restricted);
  EXPECT_TRUE(facts.authentication_id);
  EXPECT_TRUE(PeerTokenMatches(facts, facts));
}

class VerifyPipePeerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.Create());
    browser_ = StandinBrowser::Launch(root_.path(), {L"--timeout-ms=20000"});
    ASSERT_TRUE(browser_);
    DWORD error = 0;
    pipe_ = OpenBrowserPipe(browser_->endpoint(), &error);
    ASSERT_TRUE(pipe_.IsValid()) << error;
  }

  ScopedTestDirectory root_;
  std::unique_ptr<StandinBrowser> browser_;
  base::win::ScopedHandle pipe_;
};

TEST_F(VerifyPipePeerTest, AcceptsTheBrowserNextToUs) {
  base::win::ScopedHandle process =
      VerifyPipePeer(pipe_.Get(), ExpectedBrowserPath());
  ASSERT_TRUE(process.IsValid());
  // Comparing ids shows that the handle refers to the launched process and not merely to some
  // valid one.
  EXPECT_EQ(browser_->process_id(), ::GetProcessId(process.Get()));
  // The handle may wait for the browser's end; it is still running.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT),
            ::WaitForSingleObject(process.Get(), 0));
}

TEST_F(VerifyPipePeerTest, ImagePathComparisonIgnoresCase) {
  const base::FilePath expected = ExpectedBrowserPath();
  const base::FilePath swapped(SwapCase(expected.value()));
  // Guards the test itself: if the swap changed nothing, the next check would prove nothing about
  // case.
  ASSERT_NE(expected.value(), swapped.value());
  EXPECT_TRUE(VerifyPipePeer(pipe_.Get(), swapped).IsValid());
}

TEST_F(VerifyPipePeerTest, RejectsAnyOtherImage) {
  const base::FilePath expected = ExpectedBrowserPath();
  // An empty path is refused before any process is opened.
  EXPECT_FALSE(VerifyPipePeer(pipe_.Get(), base::FilePath()).IsValid());
  EXPECT_FALSE(
      VerifyPipePeer(pipe_.Get(), expected.DirName().Append(L"didive.exe"))
          .IsValid());
  // A prefix of the real path, and the real path with one more character.
  EXPECT_FALSE(VerifyPipePeer(pipe_.Get(), expected.DirName()).IsValid());
  // Together with the prefix above, this shows that the whole path must match, with neither side
  // allowed to be longer.
  EXPECT_FALSE(
      VerifyPipePeer(pipe_.Get(), base::FilePath(expected.value() + L"x"))
          .IsValid());
}

TEST_F(VerifyPipePeerTest, RejectsAServerThatHasEnded) {
  // The client handle stays open here, so the refusal has to come from the check itself and not
  // from a closed handle.
  browser_->Terminate();
  EXPECT_FALSE(VerifyPipePeer(pipe_.Get(), ExpectedBrowserPath()).IsValid());
}

TEST(VerifyPipePeerOwnPipeTest, RejectsAPipeServedByAnotherProgram) {
  // This test program serves the pipe itself: it is not the browser.
  const std::wstring name =
      L"\\\\.\\pipe\\kestrel-mcp-"
      L"00000000000000000000000000000000000000000000000000000000000000aa";
  // A client can connect as soon as this instance exists, so the test need not wait for a
  // connection on the server side.
  base::win::ScopedHandle server(::CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
      PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
  ASSERT_TRUE(server.IsValid());
  DWORD error = 0;
  base::win::ScopedHandle client =
      OpenBrowserPipe(base::WideToUTF8(name), &error);
  ASSERT_TRUE(client.IsValid()) << error;
  // Server and client are one process here, so both sides read the same token, and the image path
  // is what sets it apart from the browser.
  EXPECT_FALSE(VerifyPipePeer(client.Get(), ExpectedBrowserPath()).IsValid());
}

TEST(VerifyPipePeerOwnPipeTest, RejectsAHandleThatIsNoPipe) {
  // Asking a process handle for its pipe server fails, so the check ends at its first step.
  EXPECT_FALSE(
      VerifyPipePeer(::GetCurrentProcess(), ExpectedBrowserPath()).IsValid());
}

}  // namespace
}  // namespace kestrel_mcp
