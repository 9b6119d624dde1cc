#ifndef SANDBOX_WIN_SRC_SANDBOX_POLICY_H_
#define SANDBOX_WIN_SRC_SANDBOX_POLICY_H_

namespace sandbox {

enum ResultCode {
  SBOX_ALL_OK = 0,
  SBOX_ERROR_GENERIC = 1,
  SBOX_ERROR_BAD_PARAMS = 2,
};

enum IntegrityLevel {
  INTEGRITY_LEVEL_SYSTEM,
  INTEGRITY_LEVEL_HIGH,
  INTEGRITY_LEVEL_MEDIUM,
  INTEGRITY_LEVEL_LOW,
  INTEGRITY_LEVEL_UNTRUSTED,
  INTEGRITY_LEVEL_LAST,
};

enum TokenLevel {
  USER_LOCKDOWN = 0,
  USER_RESTRICTED,
  USER_LIMITED,
  USER_INTERACTIVE,
  USER_RESTRICTED_NON_ADMIN,
  USER_RESTRICTED_SAME_ACCESS,
  USER_UNPROTECTED,
  USER_LAST,
};

enum class FileSemantics {
  kAllowAny,
  kAllowReadonly,
  kAllowQuery,
};

// What a sandboxed process is launched with. The engine's launcher fills
// it in before the process starts; any failed call refuses the launch.
class TargetConfig {
 public:
  virtual ~TargetConfig() = default;

  virtual ResultCode SetIntegrityLevel(IntegrityLevel level) = 0;
  virtual ResultCode SetDelayedIntegrityLevel(IntegrityLevel level) = 0;
  virtual ResultCode SetTokenLevel(TokenLevel initial, TokenLevel lockdown) = 0;
  // Lets the process open the files `pattern` names ("*" matches within
  // one path component).
  virtual ResultCode AllowFileAccess(FileSemantics semantics,
                                     const wchar_t* pattern) = 0;
};

}  // namespace sandbox

#endif  // SANDBOX_WIN_SRC_SANDBOX_POLICY_H_
