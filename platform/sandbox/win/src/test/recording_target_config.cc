/*
 * Stands in for a real target configuration in tests: each setter turns its arguments into a line
 * of text and returns what Record() decides.
 */
#include "sandbox/win/src/test/recording_target_config.h"

#include <utility>

namespace sandbox {

ResultCode RecordingTargetConfig::SetIntegrityLevel(IntegrityLevel level) {
  return Record(L"integrity " + std::to_wstring(level));
}

ResultCode RecordingTargetConfig::SetDelayedIntegrityLevel(
    IntegrityLevel level) {
  return Record(L"delayed integrity " + std::to_wstring(level));
}

ResultCode RecordingTargetConfig::SetTokenLevel(TokenLevel initial,
                                                TokenLevel lockdown) {
  return Record(L"token " + std::to_wstring(initial) + L" " +
                std::to_wstring(lockdown));
}

ResultCode RecordingTargetConfig::AllowFileAccess(FileSemantics semantics,
                                                  const wchar_t* pattern) {
  // A scoped enum does not convert to a number implicitly as the levels do, so it is written by
  // name.
  const wchar_t* name = semantics == FileSemantics::kAllowReadonly ? L"readonly"
                        : semantics == FileSemantics::kAllowAny    ? L"any"
                                                                   : L"query";
  // Kept before the result is known, so a rule whose call fails is listed too.
  file_rules_.push_back(pattern);
  return Record(std::wstring(name) + L" " + pattern);
}

std::vector<std::wstring> RecordingTargetConfig::file_rules() const {
  return file_rules_;
}

ResultCode RecordingTargetConfig::Record(std::wstring call) {
  calls_.push_back(std::move(call));
  // The size already includes this call, so the first one counts as 1 and a fail_call_ of 0 never
  // matches.
  return static_cast<int>(calls_.size()) == fail_call_ ? SBOX_ERROR_GENERIC
                                                       : SBOX_ALL_OK;
}

}  // namespace sandbox
