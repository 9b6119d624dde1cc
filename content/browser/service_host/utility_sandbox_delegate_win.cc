/*
 * Turns the two speech switches on a utility process's command line into read-only file rules on
 * its sandbox configuration. InitializeConfig() first lowers the integrity and token levels for
 * the speech sandbox, then calls AddSpeechSandboxRules(), which adds the library rules before the
 * model rules. Each step stops at the first refusal, and the false travels up to the caller with
 * the earlier rules still in the configuration.
 */
#include <string>

#include "base/files/file_path.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "content/browser/service_host/utility_sandbox_delegate.h"

namespace content {

namespace {

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// `folder` followed by one separator and `pattern`: a folder that already
// ends in a separator (a drive root) gets none added.
std::wstring InFolder(const std::wstring& folder, const wchar_t* pattern) {
  std::wstring result = folder;
  // The empty test must come first, since back() on an empty string is undefined.
  if (result.empty() || !IsSeparator(result.back()))
    result += L'\\';
  result += pattern;
  return result;
}

bool AllowReadonly(sandbox::TargetConfig* config, const std::wstring& pattern) {
  return config->AllowFileAccess(sandbox::FileSemantics::kAllowReadonly,
                                 pattern.c_str()) == sandbox::SBOX_ALL_OK;
}

}  // namespace

bool AddSpeechSandboxRules(sandbox::mojom::Sandbox sandbox_type,
                           const base::CommandLine& cmd_line,
                           sandbox::TargetConfig* config) {
  if (sandbox_type != sandbox::mojom::Sandbox::kSpeechRecognition)
    return true;

  const std::wstring library =
      cmd_line.GetSwitchValueNative(kKestrelSpeechLibraryPath);
  // A missing switch and a switch with no value both read as an empty string, and both add no
  // rule.
  if (!library.empty()) {
    if (!AllowReadonly(config, library)) {
      LOG(ERROR) << "Failed to add file access rule for speech library: "
                 << base::WideToUTF8(library);
      return false;
    }
    // `C:\Speech\engine.dll` gives the folder `C:\Speech` and the pattern `C:\Speech\*.dll`;
    // `C:\engine.dll` gives `C:\`, which already ends in a separator, and so `C:\*.dll`.
    const std::wstring folder = base::FilePath(library).DirName().value();
    if (!AllowReadonly(config, InFolder(folder, L"*.dll"))) {
      LOG(ERROR) << "Failed to add file access rule for speech DLL pattern";
      return false;
    }
  }

  const std::wstring models =
      cmd_line.GetSwitchValueNative(kKestrelSpeechModelPath);
  if (!models.empty()) {
    // The folder itself, then one pattern for each level: for `D:\Models` the list runs from
    // `D:\Models` and `D:\Models\*` to `D:\Models\*\*\*\*`. A deeper model layout needs another
    // entry here.
    const std::wstring patterns[] = {
        models,
        InFolder(models, L"*"),
        InFolder(models, L"*\\*"),
        InFolder(models, L"*\\*\\*"),
        InFolder(models, L"*\\*\\*\\*"),
    };
    for (const std::wstring& pattern : patterns) {
      if (!AllowReadonly(config, pattern)) {
        LOG(ERROR) << "Failed to add file access rule for speech model: "
                   << base::WideToUTF8(pattern);
        return false;
      }
    }
  }
  return true;
}

UtilitySandboxedProcessLauncherDelegate::
    UtilitySandboxedProcessLauncherDelegate(
        sandbox::mojom::Sandbox sandbox_type,
        const base::CommandLine& cmd_line)
    : sandbox_type_(sandbox_type), cmd_line_(cmd_line) {}

bool UtilitySandboxedProcessLauncherDelegate::InitializeConfig(
    sandbox::TargetConfig* config) {
  // The calls are joined by ||, so a refused one keeps the later ones from being made. Unlike a
  // refused file rule, a refusal here logs nothing.
  if (sandbox_type_ == sandbox::mojom::Sandbox::kSpeechRecognition) {
    // The engine's settings for the speech recognition service.
    if (config->SetIntegrityLevel(sandbox::INTEGRITY_LEVEL_LOW) !=
            sandbox::SBOX_ALL_OK ||
        config->SetDelayedIntegrityLevel(sandbox::INTEGRITY_LEVEL_LOW) !=
            sandbox::SBOX_ALL_OK ||
        config->SetTokenLevel(sandbox::USER_RESTRICTED_SAME_ACCESS,
                              sandbox::USER_LIMITED) != sandbox::SBOX_ALL_OK) {
      return false;
    }
  }
  if (!AddSpeechSandboxRules(sandbox_type_, cmd_line_, config))
    return false;
  return true;
}

}  // namespace content
