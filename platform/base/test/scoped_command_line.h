#ifndef BASE_TEST_SCOPED_COMMAND_LINE_H_
#define BASE_TEST_SCOPED_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"

namespace base::test {

// Gives the current process a command line with the given switches (names
// without "--") for the object's lifetime; the previous one (or none) comes
// back at destruction.
class ScopedCommandLine {
 public:
  explicit ScopedCommandLine(const std::vector<std::string>& switches);
  ScopedCommandLine(const ScopedCommandLine&) = delete;
  ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;
  ~ScopedCommandLine();

 private:
  std::optional<CommandLine> saved_;
};

}  // namespace base::test

#endif  // BASE_TEST_SCOPED_COMMAND_LINE_H_
