#ifndef BASE_COMMAND_LINE_H_
#define BASE_COMMAND_LINE_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"

namespace base {

// The program's arguments, split into switches and positional arguments.
//
// After the program (argv[0]) every argument that starts with "--" or "-"
// (and on Windows also "/") is a switch; all others are positional, in their
// order. A prefix alone ("-", "--", "/") is a switch with an empty name. A
// switch "--name=value" has the value "value"; a switch without '=' has an
// empty value. Switch names are ASCII-lower-cased on Windows. A switch given
// twice keeps the last value. There is no "--" terminator and no response
// files.
class CommandLine {
 public:
#if defined(_WIN32)
  using StringType = std::wstring;
#else
  using StringType = std::string;
#endif
  using CharType = StringType::value_type;
  using StringVector = std::vector<StringType>;

  // argv[0] is the program.
  explicit CommandLine(const StringVector& argv);
  CommandLine(const CommandLine&);
  CommandLine& operator=(const CommandLine&);
  ~CommandLine();

  // Sets up the current process's command line, once. On Windows `argc` and
  // `argv` are ignored and the line comes from GetCommandLineW(), which
  // keeps non-ASCII arguments intact. Returns false if it was already set up
  // (the first one stays) or the line could not be read.
  static bool Init(int argc, const char* const* argv);
  // The command line set up by Init(); it must have been called.
  static CommandLine* ForCurrentProcess();
  static bool InitializedForCurrentProcess();
  // Forgets the current process's command line, so Init() may run again.
  static void Reset();

  FilePath GetProgram() const;
  // The whole command line, program first, as given.
  const StringVector& argv() const {
    return argv_;
  }
  // The positional arguments, in order.
  const StringVector& GetArgs() const {
    return args_;
  }

  bool HasSwitch(std::string_view name) const;
  // The switch's value, or "" when it is absent or not all ASCII.
  std::string GetSwitchValueASCII(std::string_view name) const;
  // The switch's value, or "" when it is absent.
  StringType GetSwitchValueNative(std::string_view name) const;

 private:
  using SwitchMap = std::map<std::string, StringType, std::less<>>;

  const StringType* FindSwitch(std::string_view name) const;

  StringVector argv_;
  StringVector args_;
  SwitchMap switches_;
};

}  // namespace base

#endif  // BASE_COMMAND_LINE_H_
