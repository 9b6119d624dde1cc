#ifndef BASE_ENVIRONMENT_H_
#define BASE_ENVIRONMENT_H_

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The process environment, with UTF-8 names and values. A variable that is
// set to the empty string is present.
class Environment {
 public:
  Environment() = delete;

  static std::optional<std::string> GetVar(std::string_view name);
  static bool SetVar(std::string_view name, std::string_view value);
  static bool UnSetVar(std::string_view name);
};

}  // namespace base

#endif  // BASE_ENVIRONMENT_H_
