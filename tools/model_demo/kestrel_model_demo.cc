// Runs the on-device model service of the engine library on one prompt and
// shows what came of it: the prompt path the backend took with the prompt
// it built, the answer as it was streamed, and the answer.
//
//   kestrel_model_demo <model.litertlm> <prompt> [<system text>]
//
// On Windows the program loads kestrel_engine.dll from its own folder, as
// the browser does; elsewhere the engine library is linked in.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/values.h"
#include "engine/engine_loader.h"

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>

#include "base/strings/utf_string_conversions.h"
#else
#include <unistd.h>
#endif

namespace {

// The log is searched for this prefix, and sizeof minus one later strips it from the message, so
// it must stay a char array: on a pointer, sizeof would give the pointer's size.
constexpr char kPrefillPathLine[] = "[kestrel-local-ai] prefill path: ";

// A file that cannot be opened comes back as an empty string, the same as an empty file. main
// relies on that: a missing log reads as no prompt path, and a missing response fails to parse.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Control characters as escapes, so a prompt shows on one line.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
#if defined(_WIN32)
  // The narrow arguments are in the ANSI code page; take the wide ones.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // A null result from the call above skips the loop, leaves the list empty and so ends in the
  // usage message.
  for (int i = 0; wide && i < count; ++i) {
    args.push_back(base::WideToUTF8(wide[i]));
  }
  LocalFree(wide);
#else
  args.assign(argv, argv + argc);
#endif
  return args;
}

// The two overloads turn plain switches and paths into the engine's native character type. A bare
// string literal converts to std::string and to path alike, so callers wrap literals in
// std::string to keep the call unambiguous.
base::CommandLine::StringType Native(const std::string& utf8) {
#if defined(_WIN32)
  return base::UTF8ToWide(utf8);
#else
  return utf8;
#endif
}

base::CommandLine::StringType Native(const std::filesystem::path& path) {
  return path.native();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = Arguments(argc, argv);
  if (args.size() < 3 || args.size() > 4) {
    std::fprintf(stderr,
                 "usage: kestrel_model_demo <model.litertlm> <prompt> "
                 "[<system text>]\n");
    return 2;
  }
  const std::string& model_path = args[1];
  const std::string& prompt = args[2];

  // The engine's input for one user turn, after an optional system turn.
  base::Value::List input;
  auto token = [&input](int value) {
    base::Value::Dict piece;
    piece.Set("token", value);
    input.Append(std::move(piece));
  };
  auto text = [&input](const std::string& value) {
    base::Value::Dict piece;
    piece.Set("text", value);
    input.Append(std::move(piece));
  };
  // With system text the list has six pieces: token 0, the text, token 3, token 2, the prompt,
  // token 3. Without it, the last three alone.
  if (args.size() == 4) {
    token(0);
    text(args[3]);
    token(3);
  }
  token(2);
  text(prompt);
  token(3);
  base::Value::Dict request;
  request.Set("model_path", model_path);
  request.Set("input", std::move(input));
  std::string request_json;
  base::JSONWriter::Write(request, &request_json);

  std::error_code error;
  std::filesystem::path dir = std::filesystem::temp_directory_path(error) /
                              ("kestrel_model_demo_" + std::to_string(
#if defined(_WIN32)
                                                           GetCurrentProcessId()
#else
                                                           getpid()
#endif
                                                               ));
  std::filesystem::create_directories(dir, error);
  const std::filesystem::path request_path = dir / "request.json";
  const std::filesystem::path response_path = dir / "response.json";
  const std::filesystem::path log_path = dir / "engine.log";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the engine is asked to read it.
  std::ofstream(request_path, std::ios::binary) << request_json;

  KestrelEngineMainFunction engine_main = LoadKestrelEngineMain();
  if (!engine_main) {
    std::fprintf(stderr, "cannot load the engine library\n");
    return 1;
  }

  std::printf("model: %s\nprompt: %s\n",
              std::filesystem::path(model_path).filename().string().c_str(),
              prompt.c_str());
  std::fflush(stdout);
  std::vector<base::CommandLine::StringType> engine_args = {
      Native(std::string("kestrel_engine")),
      Native(std::string("--type=on-device-model")),
      Native(std::string("--request=")) + Native(request_path),
      Native(std::string("--response=")) + Native(response_path),
      Native(std::string("--v=1")),
      Native(std::string("--log-file=")) + Native(log_path)};
  // These pointers lead into the strings of engine_args, which must stay alive and unchanged until
  // engine_main returns.
  std::vector<const base::CommandLine::CharType*> engine_argv;
  for (const auto& arg : engine_args) {
    engine_argv.push_back(arg.c_str());
  }
  int code =
      engine_main(static_cast<int>(engine_argv.size()), engine_argv.data());

  // The backend names its prompt path in its verbose log.
  const std::string log = ReadAll(log_path);
  size_t line = log.find(kPrefillPathLine);
  if (line != std::string::npos) {
    // A prompt can hold line feeds, so the message does not stop at the first one; it runs up to
    // the next line that starts with a bracket, or to the end of the log.
    size_t end = log.find("\n[", line);
    std::string message = log.substr(
        line, end == std::string::npos ? std::string::npos : end - line);
    while (!message.empty() && message.back() == '\n') {
      message.pop_back();
    }
    // Details of "a b c head=hi" give head 5: the path is "a", the part in parentheses is "b c"
    // and the prompt is "hi", taken from 6 characters past head because " head=" is that long.
    std::string details = message.substr(sizeof(kPrefillPathLine) - 1);
    size_t head = details.find(" head=");
    std::printf("prompt path: %s\n",
                details.substr(0, details.find(' ')).c_str());
    if (head != std::string::npos) {
      std::printf(
          "prompt built (%s): %s\n",
          details.substr(details.find(' ') + 1, head - details.find(' ') - 1)
              .c_str(),
          OneLine(details.substr(head + 6)).c_str());
    }
  } else {
    std::printf("prompt path: (not logged)\n");
  }

  std::optional<base::Value::Dict> response =
      base::JSONReader::ReadDict(ReadAll(response_path));
  std::filesystem::remove_all(dir, error);
  if (!response) {
    std::printf("no response (exit code %d)\n", code);
    return 1;
  }
  const base::Value::List* chunks = response->FindList("chunks");
  std::string streamed;
  for (size_t i = 0; chunks && i < chunks->size(); ++i) {
    if (i) {
      streamed += "|";
    }
    // A chunk that is not a string adds nothing, but its separator stays, so the positions still
    // match the count printed below.
    if ((*chunks)[i].is_string()) {
      streamed += OneLine((*chunks)[i].GetString());
    }
  }
  const std::string* answer = response->FindString("text");
  // A response without this count is taken as 0 and fails the run at the end.
  const int finals = response->FindInt("final_records").value_or(0);
  std::printf("streamed (%zu chunks, | between them): %s\n",
              chunks ? chunks->size() : 0, streamed.c_str());
  std::printf("answer: %s\n", answer ? answer->c_str() : "");
  std::printf("final records: %d, exit code %d\n", finals, code);
  if (const std::string* failure = response->FindString("error")) {
    std::printf("error: %s\n", failure->c_str());
  }
  // An error text is printed but does not decide the exit code by itself; the engine's code and
  // exactly one final record do.
  return code == 0 && finals == 1 ? 0 : 1;
}
