#ifndef DIDIVE_APP_DIDIVE_MAIN_DELEGATE_H_
#define DIDIVE_APP_DIDIVE_MAIN_DELEGATE_H_

#include <optional>
#include <string>
#include <vector>

// Reads the names of the security attributes on the process's token: the
// system's in the engine (token_attribute_reader_win.h), fakes in tests.
class TokenAttributeReader {
 public:
  virtual ~TokenAttributeReader() = default;
  // Nothing when the token cannot be read.
  virtual std::optional<std::vector<std::wstring>> GetSecurityAttributeNames()
      const = 0;
};

// The name of the token attribute that marks an isolated process: the two
// install constants, with any blanks dropped, then "://ISOLATION".
std::wstring AppIsolationName();

// The start-up step that records in crash reports whether the process is
// isolated: the crash key "is-isolated" becomes "yes" when the token
// carries the attribute named by AppIsolationName(), and is left unset
// otherwise.
void SetIsolationCrashKey(const TokenAttributeReader& reader);

#endif  // DIDIVE_APP_DIDIVE_MAIN_DELEGATE_H_
