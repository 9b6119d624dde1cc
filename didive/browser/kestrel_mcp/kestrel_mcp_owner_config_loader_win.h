#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_OWNER_CONFIG_LOADER_WIN_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_OWNER_CONFIG_LOADER_WIN_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/win/scoped_handle.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"

namespace kestrel_mcp {

// The access mask of an owner-only entry: all file access rights.
inline constexpr ACCESS_MASK kOwnerOnlyAccessMask = 0x001F01FF;

// Where the reader learns what an open handle is. The system's own answers
// are the default; tests of the checks substitute their own.
class RecordFileSystem {
 public:
  virtual ~RecordFileSystem() = default;
  virtual DWORD GetFileType(HANDLE handle) const = 0;
  // The length that GetFinalPathNameByHandleW reports for a one-character
  // buffer with FILE_NAME_OPENED | VOLUME_NAME_GUID; 0 on failure.
  virtual DWORD GetFinalPathLength(HANDLE handle) const = 0;
  virtual bool GetFileInformation(HANDLE handle,
                                  BY_HANDLE_FILE_INFORMATION* info) const = 0;
};

// Whether an open file or directory is owner-only for the process user.
class SecuritySource {
 public:
  virtual ~SecuritySource() = default;
  virtual bool IsOwnerOnly(HANDLE handle) const = 0;
};

// What a read goes through. Both must live as long as any read that uses
// them, including one still running on the thread pool.
struct RecordSources {
  const RecordFileSystem* file_system;
  const SecuritySource* security;
};

// The system's file queries and IsOwnerOnlyFile: what the shipped program
// reads through.
const RecordSources& SystemRecordSources();

// The process user's SID as ConvertSidToStringSidW writes it; empty when it
// cannot be read.
std::wstring GetCurrentUserSidString();

// The process user's SID, as bytes; nothing when it cannot be read.
std::optional<std::vector<uint8_t>> GetCurrentUserSid();

// Owner-only: `security_descriptor`'s owner is `user`, and its DACL is
// present, not null, and holds exactly one access-allowed entry with no
// flags, for `user`, with the mask kOwnerOnlyAccessMask.
bool IsOwnerOnlySecurityDescriptor(PSECURITY_DESCRIPTOR security_descriptor,
                                   PSID user);

// IsOwnerOnlySecurityDescriptor for the object behind `handle` and the
// process user.
bool IsOwnerOnlyFile(HANDLE handle);

// Open handles of a directory and all its ancestors, drive root first.
// They are closed together.
using SecureDirectoryChain = std::vector<base::win::ScopedHandle>;

// Opens `directory` and every directory above it, without following
// reparse points, and checks that each is a directory on a disk and not a
// reparse point. With `owner_only`, `directory` itself must be owner-only.
// `directory` must be a drive-letter path ("X:\...") with no parent
// references and no stream name.
std::optional<SecureDirectoryChain> OpenSecureDirectoryChain(
    const base::FilePath& directory,
    bool owner_only);
std::optional<SecureDirectoryChain> OpenSecureDirectoryChain(
    const base::FilePath& directory,
    bool owner_only,
    const RecordSources& sources);

// The size of the open record file, when it is a plain file on a disk with
// a resolvable final path, exactly one link, 1 to `max_size` bytes, and
// owner-only.
std::optional<DWORD> CheckSecureRecordFile(HANDLE file, DWORD max_size);
std::optional<DWORD> CheckSecureRecordFile(HANDLE file,
                                           DWORD max_size,
                                           const RecordSources& sources);

// Reads `root`\`pairing_id`\client.json after checking the path, the owner
// (`expected_owner` must be this process's user), the directories, the file
// and the record, whose `pairingId` must be `pairing_id`. Every failure
// gives nothing.
std::optional<OwnerConfig> ReadOwnerConfig(const base::FilePath& root,
                                           std::wstring_view expected_owner,
                                           std::string_view pairing_id);
std::optional<OwnerConfig> ReadOwnerConfig(const base::FilePath& root,
                                           std::wstring_view expected_owner,
                                           std::string_view pairing_id,
                                           const RecordSources& sources);

// Reads the owner record on the thread pool. Keeps no state between reads:
// every Load reads the file anew.
class OwnerConfigLoader {
 public:
  using LoadCallback = base::OnceCallback<void(std::optional<OwnerConfig>)>;

  static std::unique_ptr<OwnerConfigLoader> Create();

  OwnerConfigLoader(const OwnerConfigLoader&) = delete;
  OwnerConfigLoader& operator=(const OwnerConfigLoader&) = delete;
  ~OwnerConfigLoader();

  // Reads `record_path` on the thread pool and runs `reply` with the result
  // on the calling sequence. A reply that is dropped destroys the record
  // with it, which zero-fills the credential.
  void Load(const base::FilePath& record_path, LoadCallback reply);

  // The blocking read: `record_path` must end in exactly "client.json"; the
  // directory above it names the pairing, and the one above that is the
  // root.
  static std::optional<OwnerConfig> ReadTask(const base::FilePath& record_path);
  static std::optional<OwnerConfig> ReadTaskWithSources(
      const RecordSources& sources,
      const base::FilePath& record_path);

 private:
  // Builds a loader that reads through other sources. Defined with the test
  // support only; the shipped program reads through SystemRecordSources.
  friend std::unique_ptr<OwnerConfigLoader> CreateOwnerConfigLoaderWithSources(
      const RecordSources& sources);

  explicit OwnerConfigLoader(const RecordSources& sources);

  const RecordSources sources_;
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_OWNER_CONFIG_LOADER_WIN_H_
