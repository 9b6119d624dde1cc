/*
 * Exercises the owner record reader from its single checks up to the asynchronous loader. Security
 * descriptors are built in memory and judged directly. The handle checks run on real temp files,
 * with one answer spoiled at a time and the owner-only verdict fixed. Whole reads use files
 * created owner-only and go through WineTestingRecordSources, which accept the form Wine reports.
 * The program's operator new and delete are replaced for all of these tests, so that the last
 * group can search freed memory for the credential.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config_loader_win.h"

#include <windows.h>

#include <aclapi.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/memory/weak_ptr.h"
#include "base/rand_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/test/task_environment.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_wine_testing_owner_config_loader.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

// While a FreedBlockWatch is alive, every heap block freed through operator
// delete, on any thread, is searched for the credential bytes 1 to 32 before
// it goes back to the heap: a record destroyed without its wipe leaves them
// there.
class FreedBlockWatch {
 public:
  // The counters are cleared before the watch goes live, so they cover only frees made since
  // construction. All state is static: a second watch would reset the first, and whichever ends
  // first would switch both off, so only one may exist at a time.
  FreedBlockWatch() {
    unwiped_.store(0);
    record_slots_.store(0);
    active_.store(true);
  }
  FreedBlockWatch(const FreedBlockWatch&) = delete;
  FreedBlockWatch& operator=(const FreedBlockWatch&) = delete;
  ~FreedBlockWatch() { active_.store(false); }

  // Freed blocks that still held the credential.
  int unwiped() const { return unwiped_.load(); }
  // Freed blocks of exactly the size of the slot that a read's result comes
  // back to the calling sequence in (PostTaskAndReplyWithResult keeps the
  // result, itself optional, in an optional on the heap).
  int record_slots() const { return record_slots_.load(); }

  // Runs inside operator delete, so it must not free heap memory itself, or it would call itself
  // again. It works with stack data and atomics only, and the atomics are needed because pool
  // threads free blocks too.
  static void Inspect(void* block) {
    if (!active_.load(std::memory_order_relaxed))
      return;
    // Gives the block's real size, but only for blocks from the C runtime's heap. That is why the
    // operator new below must use malloc.
    const size_t size = _msize(block);
    // A match by size alone, so an unrelated block of the same size counts as well. The count can
    // show that such a slot may have been freed, not how many were.
    if (size == sizeof(std::optional<std::optional<OwnerConfig>>))
      record_slots_.fetch_add(1);
    uint8_t credential[32];
    for (size_t i = 0; i < sizeof(credential); ++i)
      credential[i] = static_cast<uint8_t>(i + 1);
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    // The bound keeps the comparison inside the block and skips blocks under 32 bytes. Every
    // offset is tried, because a record inside a larger object can start anywhere: a 40-byte block
    // is compared at offsets 0 to 8.
    for (size_t at = 0; at + sizeof(credential) <= size; ++at) {
      if (std::memcmp(bytes + at, credential, sizeof(credential)) == 0) {
        // Leaving at the first match counts a block once, however many copies it holds.
        unwiped_.fetch_add(1);
        return;
      }
    }
  }

 private:
  // These have constant initial values, so they are ready before any dynamic initialization, when
  // operator delete may already be running.
  static inline std::atomic<bool> active_{false};
  static inline std::atomic<int> unwiped_{0};
  static inline std::atomic<int> record_slots_{0};
};

}  // namespace
}  // namespace kestrel_mcp

// This test program's allocator: the C runtime's heap, as the default one,
// with the watch above on every free.
void* operator new(size_t size) {
  // malloc may answer a request for 0 bytes with null. Asking for 1 instead leaves null with a
  // single meaning, that memory has run out, which ends the program rather than throwing.
  void* block = std::malloc(size ? size : 1);
  if (!block)
    std::abort();
  return block;
}
void operator delete(void* block) noexcept {
  if (!block)
    return;
  // The search must come before the free, since the block's contents may not be read afterwards.
  kestrel_mcp::FreedBlockWatch::Inspect(block);
  std::free(block);
}
// The compiler may choose the sized form, so it is sent through the other one. Otherwise those
// blocks would escape the watch.
void operator delete(void* block, size_t) noexcept {
  operator delete(block);
}

namespace kestrel_mcp {
namespace {

// Holds each kind of character that a pairing id may have: both letter cases, digits, an
// underscore and a hyphen.
constexpr char kPairingId[] = "pair_ID-42";

// Base64url of the bytes 1 to 32.
constexpr char kCredentialText[] =
    "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA";

// Builds a record with all eight keys. The backslashes of the endpoint are doubled for JSON, so it
// parses to \\.\pipe\kestrel-mcp- and 64 times e. The id is inserted without escaping, so it must
// not contain quotes or backslashes.
std::string RecordText(std::string_view pairing_id) {
  return std::string(R"({"version":1,"product":"com.corvid.kestrel.mcp",)") +
         R"("endpoint":"\\\\.\\pipe\\kestrel-mcp-)" + std::string(64, 'e') +
         R"(","pairingId":")" + std::string(pairing_id) +
         R"(","browserBinding":"binding-1","profileKey":"profile-key",)"
         R"("profileIncarnation":"incarnation-7","credential":")" +
         kCredentialText + R"("})";
}

bool RunningUnderWine() {
  // Wine's ntdll exports wine_get_version and the one in Windows does not, so the export's
  // presence decides.
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

std::vector<uint8_t> UserSid() {
  std::optional<std::vector<uint8_t>> sid = GetCurrentUserSid();
  // A failure here does not end the test. The caller then goes on with an empty SID, and its own
  // expectations fail as well.
  EXPECT_TRUE(sid);
  return sid.value_or(std::vector<uint8_t>());
}

std::vector<uint8_t> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  // The buffer starts at the largest size a SID can have and is cut to the size written, so that
  // the vector's length is the SID's length.
  std::vector<uint8_t> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  EXPECT_TRUE(::CreateWellKnownSid(type, nullptr, sid.data(), &size));
  sid.resize(size);
  return sid;
}

// A security descriptor built in memory: an owner and a DACL that is
// missing, null, or holds the given entries.
class SecurityDescriptorBuilder {
 public:
  enum class Dacl { kMissing, kNull, kEntries };
  struct Entry {
    BYTE type;
    BYTE flags;
    ACCESS_MASK mask;
    std::vector<uint8_t> sid;
  };

  // The descriptor stores pointers to the owner and the ACL, not copies. The bytes are therefore
  // kept in members, and the builder has to stay alive and in place for as long as the pointer
  // from get() is used.
  SecurityDescriptorBuilder(std::vector<uint8_t> owner,
                            Dacl dacl,
                            std::vector<Entry> entries = {})
      : owner_(std::move(owner)), entries_(std::move(entries)) {
    EXPECT_TRUE(::InitializeSecurityDescriptor(&descriptor_,
                                               SECURITY_DESCRIPTOR_REVISION));
    // An empty owner leaves the descriptor as it was initialized, without any owner.
    if (!owner_.empty()) {
      EXPECT_TRUE(
          ::SetSecurityDescriptorOwner(&descriptor_, owner_.data(), FALSE));
    }
    // kMissing matches neither branch, which leaves the DACL marked as not present. kNull marks it
    // as present with no list behind it, a different state that must be refused as well.
    if (dacl == Dacl::kNull) {
      EXPECT_TRUE(
          ::SetSecurityDescriptorDacl(&descriptor_, TRUE, nullptr, FALSE));
    } else if (dacl == Dacl::kEntries) {
      // Ample room: the ACL header takes 8 bytes and an entry at most 76, 8 before the SID and 68
      // for the longest SID, so three entries need no more than 236.
      acl_.resize(1024);
      PACL acl = reinterpret_cast<PACL>(acl_.data());
      EXPECT_TRUE(
          ::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION));
      for (Entry& entry : entries_) {
        // Anything but an allow entry becomes a deny entry, so those are the only two types a
        // table can express.
        if (entry.type == ACCESS_ALLOWED_ACE_TYPE) {
          EXPECT_TRUE(::AddAccessAllowedAceEx(acl, ACL_REVISION, entry.flags,
                                              entry.mask, entry.sid.data()));
        } else {
          EXPECT_TRUE(::AddAccessDeniedAceEx(acl, ACL_REVISION, entry.flags,
                                             entry.mask, entry.sid.data()));
        }
      }
      EXPECT_TRUE(::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE));
    }
  }

  PSECURITY_DESCRIPTOR get() { return &descriptor_; }

 private:
  std::vector<uint8_t> owner_;
  std::vector<Entry> entries_;
  std::vector<uint8_t> acl_;
  SECURITY_DESCRIPTOR descriptor_;
};

using Dacl = SecurityDescriptorBuilder::Dacl;
using Entry = SecurityDescriptorBuilder::Entry;

TEST(OwnerOnlySecurityTest, OnlyOneFullAccessEntryForTheOwningUser) {
  const std::vector<uint8_t> user = UserSid();
  const std::vector<uint8_t> admins = WellKnownSid(WinBuiltinAdministratorsSid);
  const std::vector<uint8_t> system = WellKnownSid(WinLocalSystemSid);
  // The mask is written as a number, not through kOwnerOnlyAccessMask, so a change to the constant
  // makes the first row fail.
  const Entry user_full = {ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, user};
  // The first row is the one accepted form. The others each depart from it in a single respect, so
  // a wrong verdict points at the check that covers that respect.
  struct Case {
    const char* what;
    std::vector<uint8_t> owner;
    Dacl dacl;
    std::vector<Entry> entries;
    bool owner_only;
  } cases[] = {
      {"one full entry for the user", user, Dacl::kEntries, {user_full}, true},
      {"a second entry for the administrators",
       user,
       Dacl::kEntries,
       {user_full, {ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, admins}},
       false},
      {"the user's entry twice",
       user,
       Dacl::kEntries,
       {user_full, user_full},
       false},
      {"an inherited entry",
       user,
       Dacl::kEntries,
       {{ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, 0x001F01FF, user}},
       false},
      {"an inheritable entry",
       user,
       Dacl::kEntries,
       {{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
         0x001F01FF, user}},
       false},
      {"a mask without DELETE",
       user,
       Dacl::kEntries,
       {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF & ~DELETE, user}},
       false},
      {"GENERIC_ALL instead of the file rights",
       user,
       Dacl::kEntries,
       {{ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, user}},
       false},
      {"more than the file rights",
       user,
       Dacl::kEntries,
       {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF | ACCESS_SYSTEM_SECURITY,
         user}},
       false},
      {"a deny entry",
       user,
       Dacl::kEntries,
       {{ACCESS_DENIED_ACE_TYPE, 0, 0x001F01FF, user}},
       false},
      {"the one entry for someone else",
       user,
       Dacl::kEntries,
       {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, system}},
       false},
      {"another owner", admins, Dacl::kEntries, {user_full}, false},
      {"no owner", {}, Dacl::kEntries, {user_full}, false},
      {"an empty DACL", user, Dacl::kEntries, {}, false},
      {"a null DACL", user, Dacl::kNull, {}, false},
      {"no DACL", user, Dacl::kMissing, {}, false},
  };
  for (Case& c : cases) {
    SecurityDescriptorBuilder descriptor(c.owner, c.dacl, c.entries);
    // PSID is a pointer to non-const data, hence the cast. The function only reads the SID.
    EXPECT_EQ(c.owner_only,
              IsOwnerOnlySecurityDescriptor(descriptor.get(),
                                            const_cast<uint8_t*>(user.data())))
        << c.what;
  }
}

TEST(OwnerOnlySecurityTest, WineTestingFormAddsOnlySystem) {
  const std::vector<uint8_t> user = UserSid();
  const std::vector<uint8_t> system = WellKnownSid(WinLocalSystemSid);
  const std::vector<uint8_t> everyone = WellKnownSid(WinWorldSid);
  const BYTE kDirectoryFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  // The first three rows must pass: the user alone, or the user and SYSTEM with full masks, with
  // or without the directory's inheritance flags. The others break that form by a third entry,
  // another account, a missing user entry, the inherited flag or a smaller mask.
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    bool accepted;
  } cases[] = {
      {"the strict form",
       {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, user}},
       true},
      {"user and system",
       {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, system},
        {ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, user}},
       true},
      {"user and system, for a directory",
       {{ACCESS_ALLOWED_ACE_TYPE, kDirectoryFlags, 0x001F01FF, system},
        {ACCESS_ALLOWED_ACE_TYPE, kDirectoryFlags, 0x001F01FF, user}},
       true},
      {"readable by everyone",
       {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, system},
        {ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, user},
        {ACCESS_ALLOWED_ACE_TYPE, 0, 0x001200A9, everyone}},
       false},
      {"everyone in place of system",
       {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, everyone},
        {ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, user}},
       false},
      {"system twice",
       {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, system},
        {ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, system}},
       false},
      {"inherited entries",
       {{ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, 0x001F01FF, system},
        {ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, 0x001F01FF, user}},
       false},
      {"read-only for the user",
       {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, system},
        {ACCESS_ALLOWED_ACE_TYPE, 0, 0x001200A9, user}},
       false},
  };
  for (Case& c : cases) {
    SecurityDescriptorBuilder descriptor(user, Dacl::kEntries, c.entries);
    EXPECT_EQ(c.accepted,
              IsOwnerOnlyAsWineReportsIt(descriptor.get(),
                                         const_cast<uint8_t*>(user.data())))
        << c.what;
  }
  // The entries match an accepted row and only the owner differs, so this shows that the wider
  // form still requires the user as owner.
  SecurityDescriptorBuilder other_owner(
      system, Dacl::kEntries,
      {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, system},
       {ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, user}});
  EXPECT_FALSE(IsOwnerOnlyAsWineReportsIt(other_owner.get(),
                                          const_cast<uint8_t*>(user.data())));
}

TEST(OwnerOnlySecurityTest, CurrentUserSidText) {
  const std::wstring sid = GetCurrentUserSidString();
  // rfind with position 0 can match only at the start, so this tests the prefix without searching
  // the rest. The next line then requires something after those four characters.
  EXPECT_EQ(0u, sid.rfind(L"S-1-", 0)) << base::WideToUTF8(sid);
  EXPECT_GT(sid.size(), 4u);
}

// A fresh folder under the temp directory, removed with all it holds.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    wchar_t temp[MAX_PATH + 1] = {};
    // On success the returned length leaves out the terminating null, so it can serve directly as
    // the length of the string built below.
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    EXPECT_GT(length, 0u);
    // Six random bytes give a suffix of twelve hex digits, which keeps test runs at the same time
    // out of each other's folder.
    std::string suffix = base::RandBytesAsString(6);
    std::wstring name = L"kestrel-record-test-";
    // The bytes are taken as unsigned, because a negative char would give a negative index after
    // the shift. The byte 0xA7 becomes "a7".
    for (unsigned char c : suffix) {
      name.push_back(L"0123456789abcdef"[c >> 4]);
      name.push_back(L"0123456789abcdef"[c & 0xf]);
    }
    path_ = base::FilePath(std::wstring(temp, length)).Append(name);
    // CreateDirectoryW fails if the name already exists, so success also shows that the folder is
    // new.
    EXPECT_TRUE(::CreateDirectoryW(path_.value().c_str(), nullptr));
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir() { RemoveTree(path_); }

  const base::FilePath& path() const { return path_; }

 private:
  // Empties the folder from the inside out, because RemoveDirectoryW removes only empty
  // directories. Failures are ignored, so something still open is left behind without failing a
  // test.
  static void RemoveTree(const base::FilePath& path) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(path.Append(L"*").value().c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        // The listing includes the folder itself and its parent. Following either would recurse
        // without end or leave the folder.
        if (name == L"." || name == L"..")
          continue;
        const base::FilePath child = path.Append(name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(child);
        else
          ::DeleteFileW(child.value().c_str());
      } while (::FindNextFileW(find, &data));
      ::FindClose(find);
    }
    ::RemoveDirectoryW(path.value().c_str());
  }

  base::FilePath path_;
};

// Owner-only security for new files and directories: on Windows exactly
// the form the reader wants; under Wine that plus SYSTEM.
class OwnerOnlyAttributes {
 public:
  // The structures point at one another: the attributes at the descriptor, and the descriptor at
  // the SID and the ACL. All of them are members for that reason, and copying is ruled out.
  OwnerOnlyAttributes() : user_(UserSid()) {
    acl_.resize(256);
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    EXPECT_TRUE(
        ::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION));
    // With flags of 0 nothing is passed on to children, so a file in such a directory does not
    // become owner-only by itself. MakeDirectory and WriteFileWith have to supply these attributes
    // at each creation.
    EXPECT_TRUE(::AddAccessAllowedAceEx(acl, ACL_REVISION, 0,
                                        kOwnerOnlyAccessMask, user_.data()));
    EXPECT_TRUE(::InitializeSecurityDescriptor(&descriptor_,
                                               SECURITY_DESCRIPTOR_REVISION));
    EXPECT_TRUE(
        ::SetSecurityDescriptorOwner(&descriptor_, user_.data(), FALSE));
    EXPECT_TRUE(::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE));
    // Protecting the DACL keeps inheritable entries of the parent folder from being merged into
    // it, which would make the count more than one.
    EXPECT_TRUE(::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED,
                                               SE_DACL_PROTECTED));
    attributes_ = {sizeof(attributes_), &descriptor_, FALSE};
  }
  OwnerOnlyAttributes(const OwnerOnlyAttributes&) = delete;
  OwnerOnlyAttributes& operator=(const OwnerOnlyAttributes&) = delete;

  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  std::vector<uint8_t> user_;
  std::vector<uint8_t> acl_;
  SECURITY_DESCRIPTOR descriptor_;
  SECURITY_ATTRIBUTES attributes_;
};

bool MakeDirectory(const base::FilePath& path, bool owner_only) {
  OwnerOnlyAttributes attributes;
  // Without attributes the new directory takes default security from its parent, which is how the
  // tests get one that is not owner-only.
  return ::CreateDirectoryW(path.value().c_str(),
                            owner_only ? attributes.get() : nullptr);
}

bool WriteFileWith(const base::FilePath& path,
                   std::string_view contents,
                   bool owner_only) {
  OwnerOnlyAttributes attributes;
  // The handle closes on return, which matters because the file is opened without any sharing: a
  // reader could not open it before then.
  base::win::ScopedHandle file(
      ::CreateFileW(path.value().c_str(), GENERIC_WRITE, 0,
                    owner_only ? attributes.get() : nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid())
    return false;
  DWORD written = 0;
  // An empty file needs no write, since creating it already gives length 0. Otherwise a short
  // write counts as failure.
  return contents.empty() ||
         (::WriteFile(file.Get(), contents.data(),
                      static_cast<DWORD>(contents.size()), &written, nullptr) &&
          written == contents.size());
}

base::win::ScopedHandle OpenForCheck(const base::FilePath& path) {
  // The same access and sharing as the reader's own open. FILE_FLAG_BACKUP_SEMANTICS is added so
  // that a directory opens too and is refused by the check itself, not by the open.
  return base::win::ScopedHandle(::CreateFileW(
      path.value().c_str(), GENERIC_READ | READ_CONTROL,
      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Answers the owner-only question with a fixed value and remembers the
// handles it was asked about.
class FixedSecuritySource : public SecuritySource {
 public:
  explicit FixedSecuritySource(bool answer) : answer_(answer) {}
  bool IsOwnerOnly(HANDLE handle) const override {
    // The handle is only noted for comparison, not owned, and it may be closed by the time a test
    // looks at it. The list is mutable because the interface method is const.
    asked_.push_back(handle);
    return answer_;
  }
  const std::vector<HANDLE>& asked() const { return asked_; }

 private:
  const bool answer_;
  mutable std::vector<HANDLE> asked_;
};

// The system's answers, except for the n-th distinct handle it is asked
// about, for which one answer is spoiled.
class FaultyFileSystem : public RecordFileSystem {
 public:
  // kNotADirectory clears the bit that a chain needs, and kDirectory sets the bit that a record
  // file must not have. Each of the two makes sense for only one of the checks.
  enum class Fault {
    kNone,
    kNotADisk,
    kShortFinalPath,
    kNoInformation,
    kReparsePoint,
    kNotADirectory,
    kDirectory,
    kTwoLinks,
    kLargeSize,
  };

  // The position counts from 0 in the order in which handles are first asked about, which for a
  // chain is from the drive root down.
  FaultyFileSystem(Fault fault, size_t at) : fault_(fault), at_(at) {}

  DWORD GetFileType(HANDLE handle) const override {
    if (Hit(handle, Fault::kNotADisk))
      return FILE_TYPE_PIPE;
    return system().GetFileType(handle);
  }
  DWORD GetFinalPathLength(HANDLE handle) const override {
    // 1 is the largest length that the checks refuse, so this tests their limit and not just the
    // failure value 0.
    if (Hit(handle, Fault::kShortFinalPath))
      return 1;
    return system().GetFinalPathLength(handle);
  }
  bool GetFileInformation(HANDLE handle,
                          BY_HANDLE_FILE_INFORMATION* info) const override {
    if (Hit(handle, Fault::kNoInformation))
      return false;
    // The real information is fetched first and then changed in one place, so a refusal can only
    // come from the spoiled fact.
    if (!system().GetFileInformation(handle, info))
      return false;
    if (Hit(handle, Fault::kReparsePoint))
      info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (Hit(handle, Fault::kNotADirectory))
      info->dwFileAttributes &= ~FILE_ATTRIBUTE_DIRECTORY;
    if (Hit(handle, Fault::kDirectory))
      info->dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (Hit(handle, Fault::kTwoLinks))
      info->nNumberOfLinks = 2;
    // Adds 4 GiB and leaves the low half small, so only the test of the high half can refuse the
    // file.
    if (Hit(handle, Fault::kLargeSize))
      info->nFileSizeHigh = 1;
    return true;
  }

  size_t handles_seen() const { return seen_.size(); }

 private:
  static const RecordFileSystem& system() {
    return *SystemRecordSources().file_system;
  }

  bool Hit(HANDLE handle, Fault fault) const {
    // A handle's index is its place in the list. For a new one the search ends at the list's
    // length, which is the place it is about to get. Several questions about one handle therefore
    // share an index. This relies on the handles being open together, since a closed handle's
    // value can be used again.
    auto it = std::find(seen_.begin(), seen_.end(), handle);
    size_t index = it - seen_.begin();
    // This stands after the index is computed, because push_back can invalidate the iterator. The
    // handle is noted even if the fault does not match, which is what lets handles_seen count them
    // all.
    if (it == seen_.end())
      seen_.push_back(handle);
    return fault_ == fault && index == at_;
  }

  const Fault fault_;
  const size_t at_;
  mutable std::vector<HANDLE> seen_;
};

using Fault = FaultyFileSystem::Fault;

size_t CountComponents(const base::FilePath& path) {
  size_t count = 1;
  // The root is its own parent and ends the loop. C:\a\b gives 3, one for each directory including
  // the root, just as many as a chain has handles.
  for (base::FilePath p = path; !(p.DirName() == p); p = p.DirName())
    ++count;
  return count;
}

class DirectoryChainTest : public testing::Test {
 protected:
  DirectoryChainTest() : directory_(temp_.path().Append(L"a").Append(L"b")) {
    // The parent comes first, since CreateDirectoryW makes one level only. Neither directory is
    // owner-only, so tests that ask for that bring their own security source.
    EXPECT_TRUE(MakeDirectory(temp_.path().Append(L"a"), false));
    EXPECT_TRUE(MakeDirectory(directory_, false));
  }

  // Declared before directory_, whose initializer uses it.
  ScopedTempDir temp_;
  base::FilePath directory_;
};

TEST_F(DirectoryChainTest, OpensEveryDirectoryFromTheDriveRootDown) {
  FaultyFileSystem fs(Fault::kNone, 0);
  FixedSecuritySource security(true);
  std::optional<SecureDirectoryChain> chain =
      OpenSecureDirectoryChain(directory_, true, {&fs, &security});
  ASSERT_TRUE(chain);
  const size_t expected = CountComponents(directory_);
  // One handle per directory, and the file system was asked about each of them. A directory opened
  // but not checked would show up in the second count.
  EXPECT_EQ(expected, chain->size());
  EXPECT_EQ(expected, fs.handles_seen());
  for (const base::win::ScopedHandle& handle : *chain)
    EXPECT_TRUE(handle.IsValid());
  // Only the directory itself must be owner-only.
  ASSERT_EQ(1u, security.asked().size());
  EXPECT_EQ(chain->back().Get(), security.asked()[0]);

  // The drive root alone is a chain of one.
  std::optional<SecureDirectoryChain> root = OpenSecureDirectoryChain(
      base::FilePath(directory_.value().substr(0, 3)), false);
  // The first three characters are the drive root, such as C:\. With owner_only false its security
  // plays no part, so the system's sources can be used.
  ASSERT_TRUE(root);
  EXPECT_EQ(1u, root->size());
}

TEST_F(DirectoryChainTest, OwnerOnlyIsAskedOnlyWhenWanted) {
  FixedSecuritySource refuses(false);
  // All directories are real and pass the system's checks, so the refusal can only come from the
  // security source.
  EXPECT_FALSE(OpenSecureDirectoryChain(
      directory_, true, {SystemRecordSources().file_system, &refuses}));
  // This source would refuse if asked, so the success below already shows that it was not, and the
  // empty list confirms it.
  FixedSecuritySource unasked(false);
  EXPECT_TRUE(OpenSecureDirectoryChain(
      directory_, false, {SystemRecordSources().file_system, &unasked}));
  EXPECT_TRUE(unasked.asked().empty());
}

TEST_F(DirectoryChainTest, AnyDirectoryOnTheWayCanSpoilTheChain) {
  const size_t count = CountComponents(directory_);
  // The five answers that the directory check depends on. The remaining faults concern only record
  // files.
  const Fault faults[] = {Fault::kNotADisk, Fault::kShortFinalPath,
                          Fault::kNoInformation, Fault::kReparsePoint,
                          Fault::kNotADirectory};
  for (Fault fault : faults) {
    // The first, a middle and the last directory. With six directories these are the positions 0,
    // 3 and 5.
    for (size_t at : {size_t{0}, count / 2, count - 1}) {
      FaultyFileSystem fs(fault, at);
      FixedSecuritySource security(true);
      EXPECT_FALSE(
          OpenSecureDirectoryChain(directory_, false, {&fs, &security}))
          << static_cast<int>(fault) << " at " << at;
      // Nothing is opened past the spoiled one.
      EXPECT_EQ(at + 1, fs.handles_seen());
      EXPECT_TRUE(security.asked().empty());
    }
  }
}

TEST_F(DirectoryChainTest, RefusesPathsThatAreNotPlainDriveLetterPaths) {
  const std::wstring dir = directory_.value();
  const std::wstring cases[] = {
      L"\\\\?\\" + dir,
      L"\\\\localhost\\" + dir.substr(0, 1) + L"$" + dir.substr(2),
      L"\\\\server\\share\\dir",
      dir.substr(0, 2) + L"relative",
      dir.substr(0, 2) + L"/" + dir.substr(3),
      L"relative\\dir",
      L"1:\\dir",
      L"C:",
      L"",
      dir + L"\\..\\b",
      dir + L"\\...",
      dir + L":stream",
      dir + L"\\x:y",
      dir + L"\\missing",
  };
  for (const std::wstring& path : cases) {
    FixedSecuritySource security(true);
    EXPECT_FALSE(OpenSecureDirectoryChain(
        base::FilePath(path), false,
        {SystemRecordSources().file_system, &security}))
        << base::WideToUTF8(path);
  }

  // A file where a directory should be.
  const base::FilePath file = directory_.Append(L"file");
  // A file opens with the same flags as a directory, so it gets as far as the attribute check and
  // is refused for lacking the directory bit.
  ASSERT_TRUE(WriteFileWith(file, "x", false));
  EXPECT_FALSE(OpenSecureDirectoryChain(file, false));
}

class RecordFileTest : public testing::Test {
 protected:
  base::FilePath WriteRecordFile(std::string_view name, size_t size) {
    const base::FilePath path = temp_.path().Append(base::UTF8ToWide(name));
    // Filled with spaces, because the file check looks at the size and not at the contents.
    EXPECT_TRUE(WriteFileWith(path, std::string(size, ' '), false));
    return path;
  }

  std::optional<DWORD> Check(const base::FilePath& path,
                             const RecordFileSystem& fs) {
    base::win::ScopedHandle file = OpenForCheck(path);
    EXPECT_TRUE(file.IsValid());
    // The owner-only question is answered with yes here, so that the result depends on the file
    // system's answers alone.
    return CheckSecureRecordFile(file.Get(), kMaxOwnerRecordBytes,
                                 {&fs, &accept_});
  }
  std::optional<DWORD> Check(const base::FilePath& path) {
    return Check(path, *SystemRecordSources().file_system);
  }

  ScopedTempDir temp_;
  FixedSecuritySource accept_{true};
};

// Both limits from both sides: 0 and 16385 are refused, 1 and 16384 pass. The upper one is
// kMaxOwnerRecordBytes, 16 times 1024.
TEST_F(RecordFileTest, SizeFromOneTo16384Bytes) {
  EXPECT_FALSE(Check(WriteRecordFile("0", 0)));
  EXPECT_EQ(1u, Check(WriteRecordFile("1", 1)));
  EXPECT_EQ(16384u, Check(WriteRecordFile("16384", 16384)));
  EXPECT_FALSE(Check(WriteRecordFile("16385", 16385)));
}

TEST_F(RecordFileTest, ASecondHardLinkIsRefused) {
  const base::FilePath path = WriteRecordFile("client.json", 10);
  EXPECT_EQ(10u, Check(path));
  const base::FilePath link = temp_.path().Append(L"link.json");
  // Both names now lead to one file with a link count of 2, so it is refused under the old name as
  // well as the new one. Deleting one name brings the count back to 1 and the file is accepted
  // again.
  ASSERT_TRUE(
      ::CreateHardLinkW(link.value().c_str(), path.value().c_str(), nullptr));
  EXPECT_FALSE(Check(path));
  EXPECT_FALSE(Check(link));
  ASSERT_TRUE(::DeleteFileW(link.value().c_str()));
  EXPECT_EQ(10u, Check(path));
}

TEST_F(RecordFileTest, RefusesDirectoriesAndWhatTheSystemSaysIsWrong) {
  EXPECT_FALSE(Check(temp_.path()));

  const base::FilePath path = WriteRecordFile("client.json", 10);
  // The seven answers that the file check depends on. Only one handle is involved, so the position
  // is 0.
  const Fault faults[] = {Fault::kNotADisk,      Fault::kShortFinalPath,
                          Fault::kNoInformation, Fault::kReparsePoint,
                          Fault::kDirectory,     Fault::kTwoLinks,
                          Fault::kLargeSize};
  for (Fault fault : faults) {
    FaultyFileSystem fs(fault, 0);
    EXPECT_FALSE(Check(path, fs)) << static_cast<int>(fault);
  }
  // The control: the same wrapper with no fault accepts the same file, so the refusals above come
  // from the faults.
  FaultyFileSystem clean(Fault::kNone, 0);
  EXPECT_EQ(10u, Check(path, clean));

  base::win::ScopedHandle file = OpenForCheck(path);
  FixedSecuritySource refuses(false);
  EXPECT_FALSE(
      CheckSecureRecordFile(file.Get(), kMaxOwnerRecordBytes,
                            {SystemRecordSources().file_system, &refuses}));
  // Asked once, and about the very handle that was passed in, not about a file opened again by
  // name.
  ASSERT_EQ(1u, refuses.asked().size());
  EXPECT_EQ(file.Get(), refuses.asked()[0]);
}

TEST_F(RecordFileTest, AFreshTempFileIsNotOwnerOnly) {
  // Under Wine nothing is, and on Windows a new file inherits its folder's
  // entries.
  const base::FilePath path = WriteRecordFile("client.json", 10);
  base::win::ScopedHandle file = OpenForCheck(path);
  // The file has ten bytes and one link, so the size and link rules hold and only its security is
  // left to refuse it. The second call shows that the system sources apply that rule.
  EXPECT_FALSE(IsOwnerOnlyFile(file.Get()));
  EXPECT_FALSE(CheckSecureRecordFile(file.Get(), kMaxOwnerRecordBytes));
}

// A root and a pairing directory that only the user may use, holding a
// record, read through the Wine testing sources.
class ReadOwnerConfigTest : public testing::Test {
 protected:
  ReadOwnerConfigTest() : root_(temp_.path().Append(L"root")) {
    // The root must exist before AddPairing can create a directory in it. Both are made
    // owner-only, since the reader demands it of each.
    EXPECT_TRUE(MakeDirectory(root_, true));
    record_path_ = AddPairing(kPairingId, RecordText(kPairingId));
  }

  // The directory name and the text come separately, so that a test can store a record under a
  // name other than its own. A directory name can be used once per test, as creating it again
  // would fail.
  base::FilePath AddPairing(std::string_view directory, std::string_view text) {
    const base::FilePath dir = root_.Append(base::UTF8ToWide(directory));
    EXPECT_TRUE(MakeDirectory(dir, true));
    const base::FilePath path = dir.Append(L"client.json");
    EXPECT_TRUE(WriteFileWith(path, text, true));
    return path;
  }

  std::optional<OwnerConfig> Read(const base::FilePath& path) {
    // The blocking read is called directly, so these tests need no task environment.
    return OwnerConfigLoader::ReadTaskWithSources(WineTestingRecordSources(),
                                                  path);
  }

  ScopedTempDir temp_;
  base::FilePath root_;
  base::FilePath record_path_;
};

TEST_F(ReadOwnerConfigTest, ReadsTheRecord) {
  std::optional<OwnerConfig> config = Read(record_path_);
  ASSERT_TRUE(config);
  EXPECT_EQ(kPairingId, config->pairing_id);
  EXPECT_EQ("binding-1", config->browser_binding);
  // The credential text decodes to the bytes 1 to 32, so the byte at index i is i + 1.
  for (size_t i = 0; i < 32; ++i)
    EXPECT_EQ(i + 1, config->credential[i]);

  // The same record by the other entry, where the caller gives root, owner and id instead of
  // having them derived from the path.
  std::optional<OwnerConfig> direct = ReadOwnerConfig(
      root_, GetCurrentUserSidString(), kPairingId, WineTestingRecordSources());
  EXPECT_TRUE(direct);
}

TEST_F(ReadOwnerConfigTest, TheShippedReaderHasNoWineAllowance) {
  // Outside Wine the fixture's files have exactly the strict form, so the shipped reader would
  // accept them and the test would prove nothing.
  if (!RunningUnderWine())
    GTEST_SKIP() << "the record is owner-only outside Wine";
  EXPECT_FALSE(OwnerConfigLoader::ReadTask(record_path_));
  EXPECT_FALSE(ReadOwnerConfig(root_, GetCurrentUserSidString(), kPairingId));
}

TEST_F(ReadOwnerConfigTest, FileNameMustBeExactlyClientJson) {
  const base::FilePath dir = record_path_.DirName();
  // Some of these names would open the real record, because Win32 ignores letter case by default
  // and drops a trailing dot. They are refused because the name is compared as text.
  for (const wchar_t* name :
       {L"Client.json", L"CLIENT.JSON", L"client.json.bak", L"client.jso",
        L"client.json:stream", L"client.json."}) {
    EXPECT_FALSE(Read(dir.Append(name))) << base::WideToUTF8(name);
  }
  // The name is checked as written, before anything is opened.
  const base::FilePath other = AddPairing("other", RecordText("other"));
  // Renaming keeps a complete, valid, owner-only record in a matching directory, so its file name
  // is the only thing wrong.
  ASSERT_TRUE(
      ::MoveFileW(other.value().c_str(),
                  other.DirName().Append(L"record.json").value().c_str()));
  EXPECT_FALSE(Read(other.DirName().Append(L"record.json")));
}

TEST_F(ReadOwnerConfigTest, PairingIdMustNameItsDirectory) {
  // Path, security and JSON are all in order here, so the refusal comes from the last step of
  // ReadOwnerConfig, which compares the id in the record with the directory's name.
  const base::FilePath path = AddPairing("pairing-b", RecordText("pairing-a"));
  EXPECT_FALSE(Read(path));
  // The same record where it belongs is fine.
  EXPECT_TRUE(Read(AddPairing("pairing-a", RecordText("pairing-a"))));
  // A directory name that is no pairing id at all.
  EXPECT_FALSE(Read(AddPairing("pair.a", RecordText("pair.a"))));
}

TEST_F(ReadOwnerConfigTest, SizesAndLinks) {
  std::string text = RecordText("sized");
  // JSON permits spaces after the closing brace, so the record stays valid while it grows to
  // exactly the largest size allowed.
  text.resize(16384, ' ');
  EXPECT_TRUE(Read(AddPairing("sized", text)));
  text.push_back(' ');
  EXPECT_FALSE(Read(AddPairing("oversized", text)));
  EXPECT_FALSE(Read(AddPairing("empty", "")));

  const base::FilePath linked = AddPairing("linked", RecordText("linked"));
  // The second name lies outside the root, but the link count belongs to the file and rises
  // wherever the other name is.
  ASSERT_TRUE(
      ::CreateHardLinkW(temp_.path().Append(L"elsewhere.json").value().c_str(),
                        linked.value().c_str(), nullptr));
  EXPECT_FALSE(Read(linked));
}

TEST_F(ReadOwnerConfigTest, ContentsAreChecked) {
  std::string text = RecordText("bad-version");
  // The text being replaced is 11 characters long. The value stays equal to 1 but is no longer
  // written as an integer, and the strict typing refuses it.
  text.replace(text.find("\"version\":1"), 11, "\"version\":1.0");
  EXPECT_FALSE(Read(AddPairing("bad-version", text)));
  EXPECT_FALSE(Read(AddPairing("not-json", "not json")));
}

TEST_F(ReadOwnerConfigTest, RootMustBeAPlainOwnerOnlyPath) {
  const std::wstring root = root_.value();
  const std::wstring owner = GetCurrentUserSidString();
  // Most of these lead to the real root in another form. The last drops the three characters of
  // the drive and becomes a relative path.
  const std::wstring roots[] = {
      L"\\\\?\\" + root,
      L"\\\\localhost\\" + root.substr(0, 1) + L"$" + root.substr(2),
      root + L":stream",
      root + L"\\..\\root",
      root.substr(3),
  };
  for (const std::wstring& r : roots) {
    // Called directly, so that the root reaches the check as written instead of being derived from
    // a record path.
    EXPECT_FALSE(ReadOwnerConfig(base::FilePath(r), owner, kPairingId,
                                 WineTestingRecordSources()))
        << base::WideToUTF8(r);
  }

  // A root that others may read.
  const base::FilePath open_root = temp_.path().Append(L"open-root");
  ASSERT_TRUE(MakeDirectory(open_root, false));
  // The pairing directory and the file are owner-only, so the root is the only part that can cause
  // the refusal.
  ASSERT_TRUE(MakeDirectory(open_root.Append(L"p"), true));
  ASSERT_TRUE(WriteFileWith(open_root.Append(L"p").Append(L"client.json"),
                            RecordText("p"), true));
  EXPECT_FALSE(Read(open_root.Append(L"p").Append(L"client.json")));

  // A pairing directory that others may read.
  const base::FilePath open_pairing = root_.Append(L"open");
  // Here the root and the file are in order and only the pairing directory has default security.
  ASSERT_TRUE(MakeDirectory(open_pairing, false));
  ASSERT_TRUE(WriteFileWith(open_pairing.Append(L"client.json"),
                            RecordText("open"), true));
  EXPECT_FALSE(Read(open_pairing.Append(L"client.json")));

  // A record file that others may read.
  const base::FilePath open_file = root_.Append(L"open-file");
  ASSERT_TRUE(MakeDirectory(open_file, true));
  // Both directories are owner-only, and the file was created without attributes, so the refusal
  // comes from the check on the open file.
  ASSERT_TRUE(WriteFileWith(open_file.Append(L"client.json"),
                            RecordText("open-file"), false));
  EXPECT_FALSE(Read(open_file.Append(L"client.json")));
}

TEST_F(ReadOwnerConfigTest, ExpectedOwnerMustBeThisUser) {
  EXPECT_FALSE(
      ReadOwnerConfig(root_, L"", kPairingId, WineTestingRecordSources()));
  // A well-formed SID, that of the local system account, which differs from the user's as long as
  // the tests do not run under that account.
  EXPECT_FALSE(ReadOwnerConfig(root_, L"S-1-5-18", kPairingId,
                               WineTestingRecordSources()));
  std::wstring lower = GetCurrentUserSidString();
  // Changes only the case of the first letter, to show that the SID texts are compared exactly.
  lower[0] = L's';
  EXPECT_FALSE(
      ReadOwnerConfig(root_, lower, kPairingId, WineTestingRecordSources()));
}

class OwnerConfigLoaderTest : public ReadOwnerConfigTest {
 protected:
  // Supplies the thread pool and the calling sequence that Load needs. As a member of the derived
  // class it is destroyed before the temp folder of the base class is removed.
  base::test::TaskEnvironment task_environment_;
};

TEST_F(OwnerConfigLoaderTest, RepliesOnTheCallingThread) {
  std::unique_ptr<OwnerConfigLoader> loader =
      CreateOwnerConfigLoaderForWineTesting();
  const std::thread::id main_thread = std::this_thread::get_id();
  bool replied = false;
  std::optional<OwnerConfig> result;
  loader->Load(
      record_path_,
      base::BindOnce(
          [](bool* replied, std::optional<OwnerConfig>* result,
             std::thread::id main_thread, std::optional<OwnerConfig> config) {
            EXPECT_EQ(main_thread, std::this_thread::get_id());
            *replied = true;
            *result = std::move(config);
          },
          &replied, &result, main_thread));
  // The reply needs the calling sequence to run its tasks, which happens only in RunUntilIdle. It
  // cannot run inside Load.
  EXPECT_FALSE(replied);
  task_environment_.RunUntilIdle();
  ASSERT_TRUE(replied);
  ASSERT_TRUE(result);
  EXPECT_EQ(kPairingId, result->pairing_id);

  // Each load reads the file anew.
  ASSERT_TRUE(::DeleteFileW(record_path_.value().c_str()));
  // Reset so that the second reply can be told from the first. result still holds the old record
  // and becomes empty only if the second reply stores its own outcome.
  replied = false;
  loader->Load(record_path_,
               base::BindOnce(
                   [](bool* replied, std::optional<OwnerConfig>* result,
                      std::thread::id, std::optional<OwnerConfig> config) {
                     *replied = true;
                     *result = std::move(config);
                   },
                   &replied, &result, main_thread));
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(replied);
  EXPECT_FALSE(result);
}

class ReplyReceiver {
 public:
  // Takes the record by value, so a reply that does run destroys it on return.
  void OnLoaded(std::optional<OwnerConfig> config) { ++replies_; }
  int replies() const { return replies_; }
  base::WeakPtr<ReplyReceiver> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }
  void Invalidate() { weak_factory_.InvalidateWeakPtrs(); }

 private:
  int replies_ = 0;
  // The last member, so that it is destroyed first and weak pointers are void before the rest of
  // the object goes.
  base::WeakPtrFactory<ReplyReceiver> weak_factory_{this};
};

TEST_F(OwnerConfigLoaderTest, ADroppedReplyIsNotRunAndItsRecordIsWiped) {
  std::unique_ptr<OwnerConfigLoader> loader =
      CreateOwnerConfigLoaderForWineTesting();
  ReplyReceiver receiver;
  {
    FreedBlockWatch watch;
    // The watch sees a credential left in a freed block. (The block escapes
    // through a volatile, so that the compiler keeps the allocation.)
    static void* volatile escaped = nullptr;
    // The block gets four filler bytes, then 1 at index 4 up to 32 at index 35, then 33 to 36. The
    // credential thus starts neither at the block's beginning nor at a multiple of 8, and still
    // must be found.
    uint8_t* left = static_cast<uint8_t*>(::operator new(40));
    escaped = left;
    for (size_t i = 0; i < 40; ++i)
      left[i] = static_cast<uint8_t>(i < 4 ? 0xEE : i - 3);
    ::operator delete(escaped);
    // Fatal on purpose of meaning: if the watch missed this block, the count of 0 expected below
    // would show nothing.
    ASSERT_EQ(1, watch.unwiped());
  }

  // A new watch, which sets the counters back to 0. It starts before Load so that blocks freed on
  // the pool thread are covered too.
  FreedBlockWatch watch;
  loader->Load(record_path_,
               base::BindOnce(&ReplyReceiver::OnLoaded, receiver.GetWeakPtr()));
  // Done before the calling sequence runs any task, so the reply finds its weak pointer void and
  // is dropped, while the read itself still goes ahead.
  receiver.Invalidate();
  // The loader may go before its read is done.
  loader.reset();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(0, receiver.replies());
  // The record read came back and was destroyed with the reply, and no
  // freed block on the way (the file's text, the parsed record, the slot it
  // came back in) kept the credential.
  EXPECT_GE(watch.record_slots(), 1);
  EXPECT_EQ(0, watch.unwiped());
}

TEST_F(OwnerConfigLoaderTest, TheShippedLoaderRefusesWhatWineCannotProtect) {
  if (!RunningUnderWine())
    GTEST_SKIP() << "the record is owner-only outside Wine";
  // Create binds the system's sources, so the strict rule applies to a record that the Wine
  // testing loader accepts.
  std::unique_ptr<OwnerConfigLoader> loader = OwnerConfigLoader::Create();
  bool replied = false;
  // Starts as true, so that it can become false only through a reply that came without a record.
  bool got_record = true;
  loader->Load(record_path_, base::BindOnce(
                                 [](bool* replied, bool* got_record,
                                    std::optional<OwnerConfig> config) {
                                   *replied = true;
                                   *got_record = config.has_value();
                                 },
                                 &replied, &got_record));
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(replied);
  EXPECT_FALSE(got_record);
}

}  // namespace
}  // namespace kestrel_mcp
