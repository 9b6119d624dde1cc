/*
 * Copies the current command line, or creates one if there is none, and then replaces it; an empty
 * saved_ tells the destructor to reset instead of restore.
 */
#include "base/test/scoped_command_line.h"

namespace base::test {

ScopedCommandLine::ScopedCommandLine(const std::vector<std::string>& switches) {
  if (CommandLine::InitializedForCurrentProcess()) {
    saved_ = *CommandLine::ForCurrentProcess();
  } else {
    const char* argv[] = {"test"};
    CommandLine::Init(1, argv);
  }
  // The first element stands for the program, so {"foo"} becomes "t --foo".
  CommandLine::StringVector argv = {CommandLine::StringType(1, 't')};
  for (const std::string& name : switches) {
    std::string arg = "--" + name;
    argv.emplace_back(arg.begin(), arg.end());
  }
  *CommandLine::ForCurrentProcess() = CommandLine(argv);
}

ScopedCommandLine::~ScopedCommandLine() {
  if (saved_) {
    *CommandLine::ForCurrentProcess() = *saved_;
  } else {
    CommandLine::Reset();
  }
}

}  // namespace base::test
