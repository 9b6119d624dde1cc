#ifndef SANDBOX_WIN_SRC_TEST_RECORDING_TARGET_CONFIG_H_
#define SANDBOX_WIN_SRC_TEST_RECORDING_TARGET_CONFIG_H_

#include <string>
#include <vector>

#include "sandbox/win/src/sandbox_policy.h"

namespace sandbox {

// Records every call in order, as text, and fails the nth call (counting
// from 1) when told to; a failed call is recorded too.
class RecordingTargetConfig : public TargetConfig {
 public:
  explicit RecordingTargetConfig(int fail_call = 0) : fail_call_(fail_call) {}

  ResultCode SetIntegrityLevel(IntegrityLevel level) override;
  ResultCode SetDelayedIntegrityLevel(IntegrityLevel level) override;
  ResultCode SetTokenLevel(TokenLevel initial, TokenLevel lockdown) override;
  ResultCode AllowFileAccess(FileSemantics semantics,
                             const wchar_t* pattern) override;

  // "integrity 3", "delayed integrity 3", "token 5 2", and for files the
  // semantics ("readonly", "any", "query") and the pattern.
  const std::vector<std::wstring>& calls() const { return calls_; }
  // The file patterns only.
  std::vector<std::wstring> file_rules() const;

 private:
  ResultCode Record(std::wstring call);

  const int fail_call_;
  std::vector<std::wstring> calls_;
  std::vector<std::wstring> file_rules_;
};

}  // namespace sandbox

#endif  // SANDBOX_WIN_SRC_TEST_RECORDING_TARGET_CONFIG_H_
