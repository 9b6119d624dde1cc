/*
 * Parses arguments into a full list, the positional arguments and a map of switches. The
 * constructor does all the parsing, and the queries only read. Switch names go through
 * NormalizeSwitchName() both when stored and when looked up, which is what makes them match. For
 * the process-wide instance, Init() must come before ForCurrentProcess(), and Reset() ends the
 * life of the object that it returned.
 */
#include "base/command_line.h"

#include <cstdint>

#include "base/check.h"
#include "base/strings/utf_string_conversions.h"

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>
#endif

namespace base {

namespace {

using StringType = CommandLine::StringType;
using StringViewType = std::basic_string_view<CommandLine::CharType>;

// Null until Init() succeeds, and again after Reset(), which deletes the object.
CommandLine* g_current_process_command_line = nullptr;

#if defined(_WIN32)
// In both lists "--" must come before "-", as the first match wins: otherwise "--foo" would lose
// one dash and be named "-foo".
constexpr StringViewType kSwitchPrefixes[] = {L"--", L"-", L"/"};
#else
constexpr StringViewType kSwitchPrefixes[] = {"--", "-"};
#endif

// The length of the switch prefix `arg` starts with, or 0 if it is not a
// switch. A prefix alone ("-", "--", "/") is a switch with an empty name.
size_t SwitchPrefixLength(StringViewType arg) {
  for (StringViewType prefix : kSwitchPrefixes) {
    if (arg.starts_with(prefix))
      return prefix.size();
  }
  return 0;
}

std::string NativeToUTF8(StringViewType s) {
#if defined(_WIN32)
  return WideToUTF8(s);
#else
  return std::string(s);
#endif
}

// Switch names are compared as the user would type them on each platform:
// case-insensitively (ASCII) on Windows.
std::string NormalizeSwitchName(std::string name) {
#if defined(_WIN32)
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
#endif
  return name;
}

}  // namespace

CommandLine::CommandLine(const StringVector& argv) : argv_(argv) {
  // Skips the program at index 0; an empty list runs no iteration.
  for (size_t i = 1; i < argv_.size(); ++i) {
    const StringViewType arg(argv_[i]);
    const size_t prefix_length = SwitchPrefixLength(arg);
    if (prefix_length == 0) {
      args_.push_back(argv_[i]);
      continue;
    }
    const StringViewType body = arg.substr(prefix_length);
    // Only the first '=' splits, so "-k=a=b" has the name "k" and the value "a=b".
    const size_t equals = body.find('=');
    StringType value;
    if (equals != StringViewType::npos)
      value = StringType(body.substr(equals + 1));
    // Without '=' `equals` is npos, and substr(0, npos) takes the whole body as the name. A plain
    // insert would keep the first value of a repeated switch, not the last.
    switches_.insert_or_assign(
        NormalizeSwitchName(NativeToUTF8(body.substr(0, equals))),
        std::move(value));
  }
}

CommandLine::CommandLine(const CommandLine&) = default;
CommandLine& CommandLine::operator=(const CommandLine&) = default;
CommandLine::~CommandLine() = default;

// static
bool CommandLine::Init(int argc, const char* const* argv) {
  if (g_current_process_command_line)
    return false;
  StringVector args;
#if defined(_WIN32)
  int count = 0;
  wchar_t** wide_argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide_argv)
    return false;
  // Copies each string, because LocalFree() below releases the memory behind `wide_argv`.
  for (int i = 0; i < count; ++i)
    args.emplace_back(wide_argv[i]);
  ::LocalFree(wide_argv);
#else
  // A null `argv` gives an empty list, and a null entry is skipped, which moves the later ones
  // down.
  for (int i = 0; argv && i < argc; ++i) {
    if (argv[i])
      args.emplace_back(argv[i]);
  }
#endif
  g_current_process_command_line = new CommandLine(args);
  return true;
}

// static
CommandLine* CommandLine::ForCurrentProcess() {
  CHECK(g_current_process_command_line);
  return g_current_process_command_line;
}

// static
bool CommandLine::InitializedForCurrentProcess() {
  return g_current_process_command_line != nullptr;
}

// static
void CommandLine::Reset() {
  // Pointers from ForCurrentProcess() dangle after this. Deleting null does nothing, so a call
  // before Init() is fine.
  delete g_current_process_command_line;
  g_current_process_command_line = nullptr;
}

FilePath CommandLine::GetProgram() const {
  if (argv_.empty())
    return FilePath();
  return FilePath(argv_[0]);
}

// Returns a pointer into `switches_`, so that null (absent) differs from a switch with an empty
// value.
const StringType* CommandLine::FindSwitch(std::string_view name) const {
  auto it = switches_.find(NormalizeSwitchName(std::string(name)));
  return it == switches_.end() ? nullptr : &it->second;
}

bool CommandLine::HasSwitch(std::string_view name) const {
  return FindSwitch(name) != nullptr;
}

std::string CommandLine::GetSwitchValueASCII(std::string_view name) const {
  const StringType* value = FindSwitch(name);
  if (!value)
    return std::string();
  std::string result;
  result.reserve(value->size());
  for (CharType c : *value) {
    // One such character empties the whole result. Where `char` is signed, the byte 0xc3 is -61
    // and converts to 0xffffffc3, which is still above 0x7f.
    if (static_cast<uint32_t>(c) > 0x7f)
      return std::string();
    result.push_back(static_cast<char>(c));
  }
  return result;
}

CommandLine::StringType CommandLine::GetSwitchValueNative(
    std::string_view name) const {
  const StringType* value = FindSwitch(name);
  return value ? *value : StringType();
}

}  // namespace base
