/*
 * Reads and changes process environment variables, through the wide-character Win32 calls with
 * UTF-8 conversion on Windows and through the C library elsewhere. Names and values are first
 * copied into strings, because a string_view need not end in NUL as these calls require.
 */
#include "base/environment.h"

#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include "base/strings/utf_string_conversions.h"
#endif

namespace base {

#if defined(_WIN32)

std::optional<std::string> Environment::GetVar(std::string_view name) {
  std::wstring wide_name = UTF8ToWide(name);
  ::SetLastError(ERROR_SUCCESS);
  DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  // Zero alone does not prove the variable absent, so the last error decides. It is reset before
  // the call so that an older error cannot be mistaken for this one.
  if (size == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
      return std::nullopt;
    }
    return std::string();
  }
  std::wstring value(size, L'\0');
  DWORD written =
      ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  // The first call counts the terminator and a successful second one does not: "abc" gives size 4,
  // then written 3. A result of `size` or more means the value grew between the calls and did not
  // fit.
  if (written >= size) {
    return std::nullopt;
  }
  value.resize(written);
  return WideToUTF8(value);
}

bool Environment::SetVar(std::string_view name, std::string_view value) {
  return ::SetEnvironmentVariableW(UTF8ToWide(name).c_str(),
                                   UTF8ToWide(value).c_str()) != 0;
}

bool Environment::UnSetVar(std::string_view name) {
  // A null value removes the variable, whereas an empty string would leave it set.
  return ::SetEnvironmentVariableW(UTF8ToWide(name).c_str(), nullptr) != 0;
}

#else

std::optional<std::string> Environment::GetVar(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) {
    return std::nullopt;
  }
  // Copied at once, since a later change to the environment may invalidate the pointer.
  return std::string(value);
}

bool Environment::SetVar(std::string_view name, std::string_view value) {
  // The 1 makes setenv replace an existing value.
  return ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) ==
         0;
}

bool Environment::UnSetVar(std::string_view name) {
  return ::unsetenv(std::string(name).c_str()) == 0;
}

#endif

}  // namespace base
