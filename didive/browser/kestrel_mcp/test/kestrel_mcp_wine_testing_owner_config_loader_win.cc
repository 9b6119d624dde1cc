/*
 * Builds an owner-record loader that keeps the system's file access but swaps in a wider security
 * check. The check tries the strict rule first; if that fails, it reads the file's owner and
 * access list and accepts one exact form with an entry for the user and one for SYSTEM. Any failed
 * query counts as a refusal. The loader refers to process-wide sources, which are created on first
 * use.
 */
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_wine_testing_owner_config_loader.h"

#include <windows.h>

#include <aclapi.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace kestrel_mcp {

namespace {

// The SID of the local system account, S-1-5-18.
bool IsLocalSystem(PSID sid) {
  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID system = nullptr;
  if (!::AllocateAndInitializeSid(&nt_authority, 1, SECURITY_LOCAL_SYSTEM_RID,
                                  0, 0, 0, 0, 0, 0, 0, &system)) {
    return false;
  }
  // The result is stored first because the SID must be freed before returning.
  const bool equal = ::EqualSid(sid, system) != FALSE;
  ::FreeSid(system);
  return equal;
}

class WineTestingSecuritySource : public SecuritySource {
 public:
  bool IsOwnerOnly(HANDLE handle) const override {
    if (IsOwnerOnlyFile(handle))
      return true;
    std::optional<std::vector<uint8_t>> user = GetCurrentUserSid();
    if (!user)
      return false;
    // The one allocation that GetSecurityInfo makes here; it holds both owner and access list, and
    // is released with LocalFree after the check.
    PSECURITY_DESCRIPTOR security_descriptor = nullptr;
    if (::GetSecurityInfo(
            handle, SE_FILE_OBJECT,
            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
            nullptr, nullptr, nullptr, &security_descriptor) != ERROR_SUCCESS) {
      return false;
    }
    const bool owner_only =
        IsOwnerOnlyAsWineReportsIt(security_descriptor, user->data());
    ::LocalFree(security_descriptor);
    return owner_only;
  }
};

}  // namespace

bool IsOwnerOnlyAsWineReportsIt(PSECURITY_DESCRIPTOR security_descriptor,
                                PSID user) {
  if (IsOwnerOnlySecurityDescriptor(security_descriptor, user))
    return true;
  if (!security_descriptor || !user || !::IsValidSid(user))
    return false;

  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(security_descriptor, &owner, &defaulted) ||
      !owner || !::IsValidSid(owner) || !::EqualSid(owner, user)) {
    return false;
  }
  BOOL present = FALSE;
  PACL dacl = nullptr;
  // A missing or null access list grants everyone full access, so it is refused, unlike an empty
  // one, which grants nothing but fails the count of two.
  if (!::GetSecurityDescriptorDacl(security_descriptor, &present, &dacl,
                                   &defaulted) ||
      !present || !dacl || !::IsValidAcl(dacl) || dacl->AceCount != 2) {
    return false;
  }

  bool saw_user = false;
  bool saw_system = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(dacl, i, &entry) || !entry)
      return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Only plain allow entries share the layout that the cast below relies on, so type and size
    // are checked first. Inherit-only or inherited entries fail the flag test.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
        (header->AceFlags & ~(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) !=
            0 ||
        header->AceSize < offsetof(ACCESS_ALLOWED_ACE, SidStart)) {
      return false;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    // The SID is stored inside the entry, starting at this field.
    PSID sid = &allowed->SidStart;
    if (!::IsValidSid(sid) || allowed->Mask != kOwnerOnlyAccessMask)
      return false;
    // Each role can be filled once: two entries for the user fail at the second, unless the user
    // is SYSTEM, when the second fills the other role.
    if (::EqualSid(sid, user) && !saw_user) {
      saw_user = true;
    } else if (IsLocalSystem(sid) && !saw_system) {
      saw_system = true;
    } else {
      return false;
    }
  }
  return saw_user && saw_system;
}

const RecordSources& WineTestingRecordSources() {
  // Allocated once and never deleted, so loaders may use it until the process ends, even during
  // shutdown.
  static const WineTestingSecuritySource* const security =
      new WineTestingSecuritySource();
  static const RecordSources sources = {SystemRecordSources().file_system,
                                        security};
  return sources;
}

std::unique_ptr<OwnerConfigLoader> CreateOwnerConfigLoaderWithSources(
    const RecordSources& sources) {
  return std::unique_ptr<OwnerConfigLoader>(new OwnerConfigLoader(sources));
}

std::unique_ptr<OwnerConfigLoader> CreateOwnerConfigLoaderForWineTesting() {
  return CreateOwnerConfigLoaderWithSources(WineTestingRecordSources());
}

}  // namespace kestrel_mcp
