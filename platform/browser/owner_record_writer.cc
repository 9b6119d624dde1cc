/*
 * Makes up the values of a pairing and stores them as JSON in a file for the current user.
 * WriteOwnerRecord builds one security descriptor and puts it on the root, the pairing directory
 * and the file, in that order, before it writes the text. A failure at any step ends the write
 * with an empty path. The encoded credential passes through a dictionary and a text buffer, and
 * each is zero-filled after its use.
 */
#include "browser/owner_record_writer.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "base/base64url.h"
#include "base/json/json_writer.h"
#include "base/memory/secure_zero.h"
#include "base/rand_util.h"
#include "base/values.h"
#include "base/win/scoped_handle.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"

namespace kestrel_browser {

namespace {

constexpr ACCESS_MASK kAllFileAccess = 0x001F01FF;
constexpr char kPipePrefix[] = "\\\\.\\pipe\\kestrel-mcp-";

// Returns two digits per byte, high half first: 0xa7 becomes "a7", and 32 bytes become 64 digits.
std::string RandomHex(size_t bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::vector<uint8_t> random(bytes);
  base::RandBytes(random);
  std::string hex;
  for (uint8_t b : random) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0xf]);
  }
  return hex;
}

// An owner-only security descriptor for the current user: owner = user, a
// protected DACL with one entry that grants the user all file access and is
// not inherited by children.
class OwnerOnlySecurity {
 public:
  // Must succeed before attributes() or ApplyTo() is used. Each part points into the one built
  // before it, which fixes the order: the user's SID, the access list, the descriptor, the
  // attributes.
  bool Init() {
    HANDLE raw_token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token))
      return false;
    base::win::ScopedHandle token(raw_token);
    // The first query passes no buffer and is expected to fail; it is made for the size it
    // reports, so the size is checked and not the result.
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0)
      return false;
    token_user_.resize(size);
    if (!::GetTokenInformation(token.Get(), TokenUser, token_user_.data(), size,
                               &size)) {
      return false;
    }
    // The SID lies inside token_user_, so that buffer must not be resized or freed while user_ is
    // in use.
    user_ = reinterpret_cast<TOKEN_USER*>(token_user_.data())->User.Sid;

    // A 28-byte SID gives 8 + 12 + 28 = 48 bytes. That is 4 more than needed, because
    // ACCESS_ALLOWED_ACE already counts the first 4 bytes of the SID.
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) +
                ::GetLengthSid(user_));
    ACL* acl = dacl();
    if (!::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
        !::AddAccessAllowedAceEx(acl, ACL_REVISION, /*AceFlags=*/0,
                                 kAllFileAccess, user_)) {
      return false;
    }
    // The two FALSE arguments mark the owner and the list as set explicitly, not by default. The
    // protected flag keeps entries of the parent directory from being inherited.
    if (!::InitializeSecurityDescriptor(&descriptor_,
                                        SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorOwner(&descriptor_, user_, FALSE) ||
        !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED,
                                        SE_DACL_PROTECTED)) {
      return false;
    }
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    return true;
  }

  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

  // Sets the owner and the protected DACL on an object opened with
  // WRITE_OWNER | WRITE_DAC, whatever it had before. Set on the object
  // itself: nothing below it is touched.
  bool ApplyTo(HANDLE handle) {
    return ::SetKernelObjectSecurity(handle,
                                     OWNER_SECURITY_INFORMATION |
                                         DACL_SECURITY_INFORMATION |
                                         PROTECTED_DACL_SECURITY_INFORMATION,
                                     &descriptor_) != FALSE;
  }

 private:
  ACL* dacl() { return reinterpret_cast<ACL*>(acl_.data()); }

  std::vector<uint8_t> token_user_;
  PSID user_ = nullptr;
  std::vector<uint8_t> acl_;
  // Holds pointers to the SID and the access list, not copies, and attributes_ points back here.
  // Once Init has run, the object must not be copied or moved.
  SECURITY_DESCRIPTOR descriptor_ = {};
  SECURITY_ATTRIBUTES attributes_ = {};
};

// Creates `path` unless it exists, and makes it owner-only either way.
bool MakeOwnerOnlyDirectory(const base::FilePath& path,
                            OwnerOnlySecurity& security) {
  // Only the last path component is created, so the parent of `path` must exist. For a directory
  // that exists already, the attributes passed here have no effect, hence ApplyTo below.
  if (!::CreateDirectoryW(path.value().c_str(), security.attributes()) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  // Opening a directory needs FILE_FLAG_BACKUP_SEMANTICS. With FILE_FLAG_OPEN_REPARSE_POINT a link
  // is opened itself, so the descriptor does not land on its target.
  base::win::ScopedHandle directory(::CreateFileW(
      path.value().c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr));
  return directory.IsValid() && security.ApplyTo(directory.Get());
}

// The returned text contains the credential; the caller has to zero-fill it.
std::string RecordText(const OwnerRecord& record) {
  std::string credential;
  base::Base64UrlEncode(record.credential,
                        base::Base64UrlEncodePolicy::OMIT_PADDING, &credential);
  base::Value::Dict dict;
  dict.Set("version", 1);
  dict.Set("product", kestrel_mcp::kProductId);
  dict.Set("endpoint", record.endpoint);
  dict.Set("pairingId", record.pairing_id);
  dict.Set("browserBinding", record.browser_binding);
  dict.Set("profileKey", record.profile_key);
  dict.Set("profileIncarnation", record.profile_incarnation);
  dict.Set("credential", std::move(credential));
  std::string text;
  base::JSONWriter::Write(dict, &text);
  // The encoded string was moved into the dictionary, so it is cleared there.
  base::SecureZeroBuffer(*dict.FindString("credential"));
  return text;
}

}  // namespace

OwnerRecord::OwnerRecord() = default;

OwnerRecord::~OwnerRecord() {
  base::SecureZeroBuffer(credential);
}

void InitNewPairing(const std::string& pairing_id, OwnerRecord* record) {
  if (pairing_id.empty()) {
    // 16 random bytes encode to 22 characters without padding.
    std::vector<uint8_t> random(16);
    base::RandBytes(random);
    base::Base64UrlEncode(random, base::Base64UrlEncodePolicy::OMIT_PADDING,
                          &record->pairing_id);
  } else {
    record->pairing_id = pairing_id;
  }
  record->endpoint = kPipePrefix + RandomHex(32);
  record->browser_binding = "kestrel-standin";
  record->profile_key = "Default";
  record->profile_incarnation = RandomHex(8);
  base::RandBytes(record->credential);
}

base::FilePath WriteOwnerRecord(const base::FilePath& root,
                                const OwnerRecord& record) {
  OwnerOnlySecurity security;
  if (!security.Init())
    return base::FilePath();

  const base::FilePath pairing_directory =
      root.Append(base::FilePath::FromUTF8Unsafe(record.pairing_id));
  const base::FilePath path = pairing_directory.Append(L"client.json");
  // The root comes first: the pairing directory is created inside it, when the root is already
  // owner-only.
  if (!MakeOwnerOnlyDirectory(root, security) ||
      !MakeOwnerOnlyDirectory(pairing_directory, security)) {
    return base::FilePath();
  }

  // A fresh file each time, so that it has one link and our access list.
  if (!::DeleteFileW(path.value().c_str()) &&
      ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    return base::FilePath();
  }
  // CREATE_NEW fails if the name has been taken again since the delete, and share mode 0 keeps
  // others from opening the file during the write. ApplyTo needs WRITE_DAC and WRITE_OWNER.
  base::win::ScopedHandle file(
      ::CreateFileW(path.value().c_str(),
                    GENERIC_WRITE | READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                    /*dwShareMode=*/0, security.attributes(), CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid() || !security.ApplyTo(file.Get()))
    return base::FilePath();

  std::string text = RecordText(record);
  DWORD written = 0;
  // A short write counts as failure. The result is kept so that the text is cleared either way.
  const bool ok =
      ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()),
                  &written, nullptr) &&
      written == text.size();
  base::SecureZeroBuffer(text);
  return ok ? path : base::FilePath();
}

}  // namespace kestrel_browser
