/*
 * Marks crash reports from an isolated process by looking for one attribute name on its token.
 * SetIsolationCrashKey asks the reader for the names, builds the expected one with
 * AppIsolationName and sets the key on an exact match. An unreadable token is treated like one
 * without the attribute.
 */
#include "didive/app/didive_main_delegate.h"

#include <algorithm>

#include "base/debug/crash_logging.h"
#include "didive/install_static/kestrel_install_modes.h"

namespace {

constexpr wchar_t kIsolationSuffix[] = L"://ISOLATION";
constexpr char kIsIsolatedCrashKey[] = "is-isolated";

}  // namespace

std::wstring AppIsolationName() {
  const std::wstring names = std::wstring(install_static::kCompanyPathName) +
                             install_static::kProductPathName;
  // Split at blanks and joined again without them: the name is written
  // like a URL scheme, which has no blanks.
  std::wstring name;
  size_t start = 0;
  // With no blank left, find gives npos, which std::min cuts to size(), so start becomes size() +
  // 1 and the loop ends. "A B" gives the pieces "A" and "B".
  while (start <= names.size()) {
    const size_t blank = std::min(names.find(L' ', start), names.size());
    name.append(names, start, blank - start);
    start = blank + 1;
  }
  return name + kIsolationSuffix;
}

void SetIsolationCrashKey(const TokenAttributeReader& reader) {
  const std::optional<std::vector<std::wstring>> names =
      reader.GetSecurityAttributeNames();
  if (!names) {
    return;
  }
  const std::wstring isolation_name = AppIsolationName();
  if (std::find(names->begin(), names->end(), isolation_name) == names->end()) {
    return;
  }
  base::debug::SetCrashKeyString(
      base::debug::AllocateCrashKeyString(kIsIsolatedCrashKey,
                                          base::debug::CrashKeySize::Size32),
      "yes");
}
