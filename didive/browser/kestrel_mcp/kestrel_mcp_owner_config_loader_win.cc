/*
 * Reads one owner record from disk and gives it back only if the path, the process user, the
 * directories, the file and its contents pass their checks. Control runs from
 * OwnerConfigLoader::Load through a thread pool task to ReadOwnerConfig, which opens the directory
 * chains, then the file, checks the open file, reads it and passes the text to the parser. The
 * questions about type, links, size and security are put to open handles, not to paths, so the
 * answers concern the object that is read. They go through a RecordSources pair, so system answers
 * and substitutes share the same code.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config_loader_win.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/memory/secure_zero.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/task_traits.h"
#include "base/task/thread_pool.h"

namespace kestrel_mcp {

namespace {

// The wide twin of kOwnerRecordFileName, since FilePath holds wide strings on Windows. The two
// must change together: ReadTaskWithSources compares against this one before the path is built
// again from its parts.
constexpr wchar_t kRecordFileName[] = L"client.json";

class SystemRecordFileSystem : public RecordFileSystem {
 public:
  DWORD GetFileType(HANDLE handle) const override {
    return ::GetFileType(handle);
  }

  DWORD GetFinalPathLength(HANDLE handle) const override {
    // Too small on purpose: the answer is the length the path needs.
    wchar_t buffer[1] = {};
    // With too small a buffer the call returns the size needed, terminating null included, so a
    // real path gives more than 1 and a failure gives 0. The callers therefore refuse anything
    // below 2.
    return ::GetFinalPathNameByHandleW(handle, buffer, 1,
                                       FILE_NAME_OPENED | VOLUME_NAME_GUID);
  }

  bool GetFileInformation(HANDLE handle,
                          BY_HANDLE_FILE_INFORMATION* info) const override {
    return ::GetFileInformationByHandle(handle, info) != FALSE;
  }
};

class SystemSecuritySource : public SecuritySource {
 public:
  bool IsOwnerOnly(HANDLE handle) const override {
    return IsOwnerOnlyFile(handle);
  }
};

bool IsAsciiLetter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// "X:\" followed by anything, no parent reference, and no ":" after the
// drive letter's (which would name a stream).
bool IsAcceptableChainDirectory(const base::FilePath& directory) {
  const std::wstring& path = directory.value();
  return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == L':' &&
         path[2] == L'\\' && !directory.ReferencesParent() &&
         path.find(L':', 2) == std::wstring::npos;
}

bool IsPlainDirectoryOnDisk(HANDLE handle, const RecordFileSystem& fs) {
  if (fs.GetFileType(handle) != FILE_TYPE_DISK ||
      fs.GetFinalPathLength(handle) < 2)
    return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!fs.GetFileInformation(handle, &info))
    return false;
  // Masking both bits lets one comparison require the directory bit to be set and the reparse bit
  // to be clear. A junction has both set, so it does not match.
  const DWORD kinds = info.dwFileAttributes &
                      (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  return kinds == FILE_ATTRIBUTE_DIRECTORY;
}

// Zero-fills the file's text on every way out of the read.
class ScopedTextWipe {
 public:
  explicit ScopedTextWipe(std::string& text) : text_(text) {}
  ScopedTextWipe(const ScopedTextWipe&) = delete;
  ScopedTextWipe& operator=(const ScopedTextWipe&) = delete;
  ~ScopedTextWipe() { base::SecureZeroBuffer(text_); }

 private:
  // Borrowed: the string must be declared before the guard, so that it is still alive when the
  // guard wipes it.
  std::string& text_;
};

}  // namespace

const RecordSources& SystemRecordSources() {
  // Allocated once and not destroyed at exit, so the pointers in the returned sources outlast any
  // read that holds them.
  static const SystemRecordFileSystem* const file_system =
      new SystemRecordFileSystem();
  static const SystemSecuritySource* const security =
      new SystemSecuritySource();
  static const RecordSources sources = {file_system, security};
  return sources;
}

std::optional<std::vector<uint8_t>> GetCurrentUserSid() {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token))
    return std::nullopt;
  base::win::ScopedHandle token(raw_token);

  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  // The call without a buffer is expected to fail and serves only to learn the size. If it fails
  // for another reason, size stays 0 and is refused here.
  if (size < sizeof(TOKEN_USER))
    return std::nullopt;
  // Heap blocks are aligned for any type, TOKEN_USER included.
  std::vector<uint8_t> buffer(size);
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size,
                             &size)) {
    return std::nullopt;
  }
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  if (!sid || !::IsValidSid(sid))
    return std::nullopt;
  // The SID lies inside buffer, so its bytes are copied out before the buffer goes away.
  std::vector<uint8_t> result(::GetLengthSid(sid));
  if (!::CopySid(static_cast<DWORD>(result.size()), result.data(), sid))
    return std::nullopt;
  return result;
}

std::wstring GetCurrentUserSidString() {
  std::optional<std::vector<uint8_t>> sid = GetCurrentUserSid();
  if (!sid)
    return std::wstring();
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid->data(), &text) || !text)
    return std::wstring();
  // The system allocated the text, so it is copied and then released with LocalFree.
  std::wstring result(text);
  ::LocalFree(text);
  return result;
}

bool IsOwnerOnlySecurityDescriptor(PSECURITY_DESCRIPTOR security_descriptor,
                                   PSID user) {
  if (!security_descriptor || !user || !::IsValidSid(user))
    return false;

  PSID owner = nullptr;
  BOOL owner_defaulted = FALSE;
  // EqualSid needs two valid SIDs, so the validity tests must stand before it in the chain.
  if (!::GetSecurityDescriptorOwner(security_descriptor, &owner,
                                    &owner_defaulted) ||
      !owner || !::IsValidSid(owner) || !::EqualSid(owner, user)) {
    return false;
  }

  BOOL dacl_present = FALSE;
  BOOL dacl_defaulted = FALSE;
  PACL dacl = nullptr;
  // A null DACL lets everyone in, so being present is not enough. Requiring a count of exactly 1
  // refuses an empty list and also any further entry, whatever it grants.
  if (!::GetSecurityDescriptorDacl(security_descriptor, &dacl_present, &dacl,
                                   &dacl_defaulted) ||
      !dacl_present || !dacl || !::IsValidAcl(dacl) || dacl->AceCount != 1) {
    return false;
  }

  void* entry = nullptr;
  if (!::GetAce(dacl, 0, &entry) || !entry)
    return false;
  const auto* header = static_cast<const ACE_HEADER*>(entry);
  // The type is checked before the cast below, since other entry types have other layouts. Nonzero
  // flags mean an inherited or inheritable entry. The size must reach SidStart before the SID
  // behind it is looked at.
  if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || header->AceFlags != 0 ||
      header->AceSize < offsetof(ACCESS_ALLOWED_ACE, SidStart)) {
    return false;
  }
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  PSID ace_sid = &allowed->SidStart;
  // The entry must hold its whole SID. SidStart is at offset 8, so a 28-byte account SID needs an
  // AceSize of at least 36.
  if (!::IsValidSid(ace_sid) ||
      header->AceSize <
          offsetof(ACCESS_ALLOWED_ACE, SidStart) + ::GetLengthSid(ace_sid) ||
      !::EqualSid(ace_sid, user)) {
    return false;
  }
  // Equality, not a test for included bits: a right too few or a right too many is refused alike.
  return allowed->Mask == kOwnerOnlyAccessMask;
}

bool IsOwnerOnlyFile(HANDLE handle) {
  std::optional<std::vector<uint8_t>> user = GetCurrentUserSid();
  if (!user)
    return false;
  PSECURITY_DESCRIPTOR security_descriptor = nullptr;
  // Reading the owner and the DACL needs READ_CONTROL on the handle, which is why the opens in
  // this file ask for it.
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, nullptr, nullptr,
                        &security_descriptor) != ERROR_SUCCESS) {
    return false;
  }
  // The owner and the DACL are parts of the descriptor's own block, so the verdict is taken before
  // that block is freed.
  const bool owner_only =
      IsOwnerOnlySecurityDescriptor(security_descriptor, user->data());
  ::LocalFree(security_descriptor);
  return owner_only;
}

std::optional<SecureDirectoryChain> OpenSecureDirectoryChain(
    const base::FilePath& directory,
    bool owner_only) {
  return OpenSecureDirectoryChain(directory, owner_only, SystemRecordSources());
}

std::optional<SecureDirectoryChain> OpenSecureDirectoryChain(
    const base::FilePath& directory,
    bool owner_only,
    const RecordSources& sources) {
  if (!IsAcceptableChainDirectory(directory))
    return std::nullopt;

  // The directory and its ancestors; the root is its own parent.
  std::vector<base::FilePath> paths;
  // For C:\a\b this collects C:\a\b, C:\a and C:\, and the reversal below puts the root first. The
  // parent is taken before current is moved into the list, and the end test compares with the
  // list's last element because current is empty-handed by then.
  for (base::FilePath current = directory;;) {
    base::FilePath parent = current.DirName();
    paths.push_back(std::move(current));
    if (parent == paths.back())
      break;
    current = std::move(parent);
  }
  std::reverse(paths.begin(), paths.end());

  // Handles opened so far close if a check fails.
  SecureDirectoryChain chain;
  chain.reserve(paths.size());
  for (const base::FilePath& path : paths) {
    // Opening a directory needs FILE_FLAG_BACKUP_SEMANTICS. FILE_FLAG_OPEN_REPARSE_POINT opens a
    // link itself instead of its target, so that the attribute check can see and refuse it.
    base::win::ScopedHandle handle(::CreateFileW(
        path.value().c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.IsValid() ||
        !IsPlainDirectoryOnDisk(handle.Get(), *sources.file_system)) {
      return std::nullopt;
    }
    chain.push_back(std::move(handle));
  }

  // The list holds at least the directory itself, so back() exists, and it is the deepest one. Its
  // ancestors are not asked about: a drive root is normally shared with other users.
  if (owner_only && !sources.security->IsOwnerOnly(chain.back().Get()))
    return std::nullopt;
  return chain;
}

std::optional<DWORD> CheckSecureRecordFile(HANDLE file, DWORD max_size) {
  return CheckSecureRecordFile(file, max_size, SystemRecordSources());
}

std::optional<DWORD> CheckSecureRecordFile(HANDLE file,
                                           DWORD max_size,
                                           const RecordSources& sources) {
  const RecordFileSystem& fs = *sources.file_system;
  if (fs.GetFileType(file) != FILE_TYPE_DISK || fs.GetFinalPathLength(file) < 2)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!fs.GetFileInformation(file, &info))
    return std::nullopt;
  // The high half must be 0 because the low half alone can mislead: a file of 4 GiB plus 10 bytes
  // has a low half of 10. With it at 0, the low half is the whole size and can be returned as
  // such.
  if ((info.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
      info.nNumberOfLinks != 1 || info.nFileSizeHigh != 0 ||
      info.nFileSizeLow < 1 || info.nFileSizeLow > max_size) {
    return std::nullopt;
  }
  if (!sources.security->IsOwnerOnly(file))
    return std::nullopt;
  return info.nFileSizeLow;
}

std::optional<OwnerConfig> ReadOwnerConfig(const base::FilePath& root,
                                           std::wstring_view expected_owner,
                                           std::string_view pairing_id) {
  return ReadOwnerConfig(root, expected_owner, pairing_id,
                         SystemRecordSources());
}

std::optional<OwnerConfig> ReadOwnerConfig(const base::FilePath& root,
                                           std::wstring_view expected_owner,
                                           std::string_view pairing_id,
                                           const RecordSources& sources) {
  // This also validates pairing_id, so it must come before the id is appended to root below.
  std::optional<base::FilePath> record_path =
      BuildOwnerConfigPath(root, pairing_id);
  if (!record_path)
    return std::nullopt;
  // An empty string is how GetCurrentUserSidString reports failure. Without the first test, an
  // empty expectation would match a failed lookup.
  if (expected_owner.empty() || expected_owner != GetCurrentUserSidString())
    return std::nullopt;

  // Both chains stay open, so that nothing on the way can be swapped, until
  // the record has been read.
  std::optional<SecureDirectoryChain> root_chain =
      OpenSecureDirectoryChain(root, /*owner_only=*/true, sources);
  if (!root_chain)
    return std::nullopt;
  std::optional<SecureDirectoryChain> pairing_chain = OpenSecureDirectoryChain(
      root.Append(base::FilePath::FromUTF8Unsafe(pairing_id)),
      /*owner_only=*/true, sources);
  if (!pairing_chain)
    return std::nullopt;

  // Writing is not shared: the open fails while someone has the file open for writing, and no new
  // writer gets in until the handle closes. The contents thus stay put between the size check and
  // the read.
  base::win::ScopedHandle file(
      ::CreateFileW(record_path->value().c_str(), GENERIC_READ | READ_CONTROL,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.IsValid())
    return std::nullopt;
  std::optional<DWORD> size =
      CheckSecureRecordFile(file.Get(), kMaxOwnerRecordBytes, sources);
  if (!size)
    return std::nullopt;

  std::string text(*size, '\0');
  // Set up before the first byte is read, so that a short or failed read is wiped too.
  ScopedTextWipe wipe_text(text);
  DWORD read = 0;
  if (!::ReadFile(file.Get(), text.data(), *size, &read, nullptr) ||
      read != *size) {
    return std::nullopt;
  }
  // The file must end where its size said it would.
  char extra = 0;
  DWORD extra_read = 0;
  // At the end of a file ReadFile succeeds with 0 bytes. A failed call is not taken for the end.
  const bool at_end = ::ReadFile(file.Get(), &extra, 1, &extra_read, nullptr) &&
                      extra_read == 0;
  // The extra byte is file content like the rest, so it is wiped as well.
  base::SecureZeroBuffer(&extra, sizeof(extra));
  if (!at_end)
    return std::nullopt;

  std::optional<OwnerConfig> config = ParseAndWipeOwnerConfigText(text);
  // The comparison is exact, so a directory reached under different letter case does not match the
  // id in the record.
  if (!config || config->pairing_id != pairing_id)
    return std::nullopt;
  return config;
}

// static
std::unique_ptr<OwnerConfigLoader> OwnerConfigLoader::Create() {
  // The constructor is private, which std::make_unique could not call.
  return std::unique_ptr<OwnerConfigLoader>(
      new OwnerConfigLoader(SystemRecordSources()));
}

OwnerConfigLoader::OwnerConfigLoader(const RecordSources& sources)
    : sources_(sources) {}

OwnerConfigLoader::~OwnerConfigLoader() = default;

// Nothing in the task refers to this object, so the loader may be destroyed while its read is
// still pending.
void OwnerConfigLoader::Load(const base::FilePath& record_path,
                             LoadCallback reply) {
  // The task owns copies of the path and of the source pointers; the
  // result reaches the reply through the slot that the two share.
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE,
      {base::MayBlock(), base::TaskPriority::USER_BLOCKING,
       base::TaskShutdownBehavior::SKIP_ON_SHUTDOWN},
      base::BindOnce(&OwnerConfigLoader::ReadTaskWithSources, sources_,
                     record_path),
      std::move(reply));
}

// static
std::optional<OwnerConfig> OwnerConfigLoader::ReadTask(
    const base::FilePath& record_path) {
  return ReadTaskWithSources(SystemRecordSources(), record_path);
}

// static
std::optional<OwnerConfig> OwnerConfigLoader::ReadTaskWithSources(
    const RecordSources& sources,
    const base::FilePath& record_path) {
  // An exact comparison of the name as written, so Client.json is refused even where the file
  // system would find the same file.
  if (record_path.BaseName().value() != kRecordFileName)
    return std::nullopt;
  const base::FilePath pairing_directory = record_path.DirName();
  const std::string pairing_id =
      base::WideToUTF8(pairing_directory.BaseName().value());
  // The expected owner is taken from the process itself, so on this route the owner comparison
  // fails only when the SID text cannot be read.
  const std::wstring expected_owner = GetCurrentUserSidString();
  return ReadOwnerConfig(pairing_directory.DirName(), expected_owner,
                         pairing_id, sources);
}

}  // namespace kestrel_mcp
