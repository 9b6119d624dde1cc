/*
 * Identifies the process serving a named pipe and hands back a handle to it only when every check
 * passes. VerifyPipePeer gets the server's process id from the pipe, opens that process, compares
 * its token with ours through ReadTokenFacts and PeerTokenMatches, then compares its image path
 * with the expected one. It finally asks the pipe for the id again, so that the answer still holds
 * after the slower checks. The expected path comes from a lookup beside the running program.
 * Failures surface as absent facts, an empty path or an invalid handle.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_peer_verifier_win.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/path_service.h"

namespace kestrel_mcp {

namespace {

// Room for the longest Windows path, 32,767 characters, and its terminating null.
constexpr DWORD kImagePathBufferChars = 32768;

// The token information of `info_class`, or nothing.
std::optional<std::vector<uint8_t>> GetTokenInfo(
    HANDLE token,
    TOKEN_INFORMATION_CLASS info_class) {
  // This first call is expected to fail for want of a buffer; only the size it reports matters, so
  // its result is ignored.
  DWORD size = 0;
  ::GetTokenInformation(token, info_class, nullptr, 0, &size);
  if (size == 0)
    return std::nullopt;
  std::vector<uint8_t> buffer(size);
  // If the information grew after it was measured, this call fails and the fact stays absent.
  if (!::GetTokenInformation(token, info_class, buffer.data(), size, &size))
    return std::nullopt;
  return buffer;
}

// A fixed-size token fact, such as a DWORD.
template <typename T>
std::optional<T> GetTokenValue(HANDLE token,
                               TOKEN_INFORMATION_CLASS info_class) {
  T value{};
  DWORD size = 0;
  // A size other than that of T means the value is not the expected type, so it is not used.
  if (!::GetTokenInformation(token, info_class, &value, sizeof(value), &size) ||
      size != sizeof(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::vector<uint8_t>> SidBytes(PSID sid) {
  if (!sid || !::IsValidSid(sid))
    return std::nullopt;
  // Copies the SID out, because `sid` usually points into a token buffer that the caller is about
  // to free.
  const auto* begin = static_cast<const uint8_t*>(sid);
  return std::vector<uint8_t>(begin, begin + ::GetLengthSid(sid));
}

std::optional<DWORD> GetPipeServerProcessId(HANDLE pipe) {
  ULONG process_id = 0;
  if (!::GetNamedPipeServerProcessId(pipe, &process_id))
    return std::nullopt;
  return process_id;
}

bool IsStillRunning(HANDLE process) {
  // A process handle becomes signalled when the process ends, so a zero-length wait that times out
  // means it is alive. A failed wait counts as not running. The handle needs SYNCHRONIZE access.
  return ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

bool IsFileNotDirectory(const base::FilePath& path) {
  // A missing path or a failed query gives INVALID_FILE_ATTRIBUTES and counts as no file.
  const DWORD attributes = ::GetFileAttributesW(path.value().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Equal lengths, and every unit equal once upper-cased by the system.
bool EqualIgnoringCase(std::wstring a, std::wstring b) {
  // The strings are taken by value, so the in-place upper-casing below leaves the caller's paths
  // alone.
  if (a.size() != b.size())
    return false;
  if (!a.empty()) {
    ::CharUpperBuffW(a.data(), static_cast<DWORD>(a.size()));
    ::CharUpperBuffW(b.data(), static_cast<DWORD>(b.size()));
  }
  return a == b;
}

}  // namespace

base::FilePath ExpectedBrowserPath() {
  base::FilePath directory;
  // The empty path returned here makes VerifyPipePeer refuse the peer.
  if (!base::PathService::Get(base::DIR_EXE, &directory))
    return base::FilePath();
  return ExpectedBrowserPathIn(directory);
}

base::FilePath ExpectedBrowserPathIn(const base::FilePath& directory) {
  // Order decides: the second name is tried only when the first is not a file.
  for (const wchar_t* name : {L"kestrel.exe", L"didive.exe"}) {
    base::FilePath candidate = directory.Append(name);
    if (IsFileNotDirectory(candidate))
      return candidate;
  }
  return base::FilePath();
}

TokenFacts ReadTokenFacts(HANDLE token) {
  TokenFacts facts;

  if (std::optional<std::vector<uint8_t>> user =
          GetTokenInfo(token, TokenUser)) {
    facts.user_sid =
        SidBytes(reinterpret_cast<const TOKEN_USER*>(user->data())->User.Sid);
  }

  if (std::optional<std::vector<uint8_t>> groups =
          GetTokenInfo(token, TokenGroups)) {
    const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups->data());
    for (DWORD i = 0; i < list->GroupCount; ++i) {
      // SE_GROUP_LOGON_ID spans more than one bit, so the whole mask must be present; a nonzero
      // test would accept a group with only part of it.
      if ((list->Groups[i].Attributes & SE_GROUP_LOGON_ID) ==
          SE_GROUP_LOGON_ID) {
        facts.logon_sid = SidBytes(list->Groups[i].Sid);
        break;
      }
    }
  }

  facts.session_id = GetTokenValue<DWORD>(token, TokenSessionId);

  if (std::optional<std::vector<uint8_t>> label =
          GetTokenInfo(token, TokenIntegrityLevel)) {
    PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label->data())
                   ->Label.Sid;
    if (sid && ::IsValidSid(sid)) {
      // The level is the last sub-authority, at index count - 1. A medium label has one, so index
      // 0 gives 0x2000. With a count of 0 the index would wrap, hence the guard.
      const UCHAR count = *::GetSidSubAuthorityCount(sid);
      if (count > 0)
        facts.integrity_level = *::GetSidSubAuthority(sid, count - 1);
    }
  }

  if (std::optional<DWORD> app_container =
          GetTokenValue<DWORD>(token, TokenIsAppContainer)) {
    facts.is_app_container = *app_container != 0;
  }

  facts.is_restricted = ::IsTokenRestricted(token) != FALSE;

  if (std::optional<TOKEN_STATISTICS> statistics =
          GetTokenValue<TOKEN_STATISTICS>(token, TokenStatistics)) {
    facts.authentication_id = TokenLuid{statistics->AuthenticationId.LowPart,
                                        statistics->AuthenticationId.HighPart};
  }

  return facts;
}

base::win::ScopedHandle VerifyPipePeer(HANDLE pipe,
                                       const base::FilePath& expected_image) {
  const std::optional<DWORD> process_id = GetPipeServerProcessId(pipe);
  if (!process_id || *process_id == 0)
    return base::win::ScopedHandle();
  if (expected_image.empty())
    return base::win::ScopedHandle();

  // The token and the image path are both read through this one handle, so they describe the same
  // process.
  base::win::ScopedHandle process(
      ::OpenProcess(kPeerProcessAccess, /*bInheritHandle=*/FALSE, *process_id));
  if (!process.IsValid() || !IsStillRunning(process.Get()))
    return base::win::ScopedHandle();

  HANDLE raw_peer_token = nullptr;
  HANDLE raw_own_token = nullptr;
  const bool peer_opened =
      ::OpenProcessToken(process.Get(), TOKEN_QUERY, &raw_peer_token) != FALSE;
  // Each raw handle is wrapped at once, so the early returns below close whichever token did open.
  base::win::ScopedHandle peer_token(peer_opened ? raw_peer_token : nullptr);
  const bool own_opened = ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY,
                                             &raw_own_token) != FALSE;
  base::win::ScopedHandle own_token(own_opened ? raw_own_token : nullptr);
  if (!peer_token.IsValid() || !own_token.IsValid())
    return base::win::ScopedHandle();
  // The argument order matters: the integrity floor and the AppContainer and restriction checks
  // apply to the second argument only.
  if (!PeerTokenMatches(ReadTokenFacts(own_token.Get()),
                        ReadTokenFacts(peer_token.Get()))) {
    return base::win::ScopedHandle();
  }

  std::wstring image(kImagePathBufferChars, L'\0');
  // Goes in as the buffer's capacity and comes back as the path length without the null.
  DWORD image_length = kImagePathBufferChars;
  if (!::QueryFullProcessImageNameW(process.Get(), /*dwFlags=*/0, image.data(),
                                    &image_length)) {
    return base::win::ScopedHandle();
  }
  // Without this trim the padding nulls would make the lengths differ and every comparison fail.
  image.resize(image_length);
  if (!EqualIgnoringCase(image, expected_image.value()))
    return base::win::ScopedHandle();

  // The pipe must still be served by the same process, and it must still be
  // running: a process id can be reused once its owner is gone.
  const std::optional<DWORD> process_id_again = GetPipeServerProcessId(pipe);
  if (!process_id_again || *process_id_again != *process_id ||
      !IsStillRunning(process.Get())) {
    return base::win::ScopedHandle();
  }
  return process;
}

}  // namespace kestrel_mcp
