// Plays a page session in the engine library's page renderer and shows
// what a user would follow: the steps, the checker's requests and answers,
// the markers, the menus and the badge. Each badge state's display list is
// written to the output folder, with a list of the pictures to draw from
// them (pictures.txt: dump file, picture file, field box, a line each).
//
//   kestrel_grammar_demo <session.json> <output folder>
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
#include "base/strings/utf_string_conversions.h"
#include "base/values.h"
#include "engine/engine_loader.h"

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does. The caller sees
// a missing transcript as JSON that does not parse, and a missing log as nothing to report.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::filesystem::path> Arguments(int argc, char** argv) {
  std::vector<std::filesystem::path> args;
#if defined(_WIN32)
  // The narrow arguments are in the ANSI code page; take the wide ones.
  int count = 0;
  // The program's name comes first here as well, so the indexes mean the same on every platform.
  // If the call fails, wide is null, the list stays empty and main prints its usage.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; wide && i < count; ++i) {
    args.emplace_back(wide[i]);
  }
  // The pointers and the strings share one block, so a single LocalFree releases them; it accepts
  // null too.
  LocalFree(wide);
#else
  args.assign(argv, argv + argc);
#endif
  return args;
}

// Widens character by character, which is right for ASCII only. The result has the platform's own
// string type, so a path's native form can be appended without passing through a narrow encoding.
base::CommandLine::StringType Native(const char* ascii) {
  std::string text(ascii);
  return base::CommandLine::StringType(text.begin(), text.end());
}

// A missing key and a value of another type both read as an empty string, so the transcript's
// events need no checks at each use.
std::string Str(const base::Value::Dict& dict, const char* key) {
  const std::string* value = dict.FindString(key);
  return value ? *value : std::string();
}

// A text of the session as the output shows it, on one line: control
// characters (a line feed, a NUL, an escape) are written as escapes.
std::string Shown(const std::string& text) {
  std::string out;
  // Bytes of 0x80 and above pass through, which keeps UTF-8 text whole. Without the cast to
  // unsigned they would be negative where char is signed, and would be escaped as if below 0x20.
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\x%02x",
                    static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

// The text under `key`, as the output shows it.
std::string Text(const base::Value::Dict& dict, const char* key) {
  return Shown(Str(dict, key));
}

int Int(const base::Value::Dict& dict, const char* key) {
  return dict.FindInt(key).value_or(0);
}

std::string BadgeName(int state, int count) {
  switch (state) {
    case 0:
      return "hidden";
    case 1:
      return "grey, turning (checking)";
    case 2:
      return "green check (no issues)";
    case 3:
      // A count of 1 gives: red "1" (1 issue). A count of 12 gives: red "9+" (12 issues), so the
      // exact number is still shown.
      return "red \"" +
             (count > 9 ? std::string("9+") : std::to_string(count)) + "\" (" +
             std::to_string(count) + " issue" + (count == 1 ? "" : "s") + ")";
  }
  return "state " + std::to_string(state);
}

std::string Step(const base::Value::Dict& event) {
  const std::string action = Str(event, "action");
  std::string line;
  if (action == "type") {
    line = "types \"" + Text(event, "text") + "\"";
  } else if (action == "wait") {
    line = "waits " + std::to_string(Int(event, "ms")) + " ms";
  } else if (action == "badge_context_menu") {
    line = "opens the context menu on the badge";
  } else if (action == "badge_press") {
    line = "presses the badge";
  } else if (action == "apply_suggestion") {
    line = "picks \"" + Text(event, "suggestion") + "\" in the menu";
  } else {
    // An action not named above is printed as it stands, so it still appears in the output.
    line = action;
  }
  // FindBool returns an optional, and an empty one does not equal false. Only an explicit false
  // adds the note; a step without the key counts as done.
  if (event.FindBool("done") == false) {
    line += " (nothing to act on)";
  }
  return line;
}

// One issue at offset 5 with length 3 and the suggestion "their" reads: 1 issue: [5, +3) ->
// "their". The leading count is the size of the list, so it includes entries that are skipped
// below for not being dictionaries.
std::string Issues(const base::Value::List* issues) {
  if (!issues || issues->empty()) {
    return "no issues";
  }
  std::string out = std::to_string(issues->size()) + " issue" +
                    (issues->size() == 1 ? "" : "s") + ":";
  for (const base::Value& value : *issues) {
    const base::Value::Dict* issue = value.GetIfDict();
    if (!issue) {
      continue;
    }
    out += " [" + std::to_string(Int(*issue, "offset")) + ", +" +
           std::to_string(Int(*issue, "length")) + ") -> \"" +
           Text(*issue, "suggestion") + "\"";
  }
  return out;
}

std::string Ranges(const base::Value::Dict& event) {
  const base::Value::List* ranges = event.FindList("ranges");
  if (!ranges || ranges->empty()) {
    return "none";
  }
  // The offsets count UTF-16 code units.
  const std::u16string text = base::UTF8ToUTF16(Str(event, "text"));
  std::string out;
  for (const base::Value& value : *ranges) {
    const base::Value::List* range = value.GetIfList();
    if (!range || range->size() != 2) {
      continue;
    }
    const int start = (*range)[0].GetIfInt().value_or(0);
    const int end = (*range)[1].GetIfInt().value_or(0);
    if (!out.empty()) {
      out += ", ";
    }
    out += "[" + std::to_string(start) + ", " + std::to_string(end) + ")";
    // substr throws when the start is past the end of the text, so the bounds are checked first. A
    // range that does not fit is still listed, by its numbers alone. Testing start first also
    // makes the cast of end harmless, as end cannot be negative by then.
    if (start >= 0 && start <= end && size_t(end) <= text.size()) {
      out += " \"" + Shown(base::UTF16ToUTF8(text.substr(start, end - start))) +
             "\"";
    }
  }
  return out;
}

}  // namespace

// Runs the engine's page renderer within this process, waits for it to return, then retells its
// transcript event by event. Returns 2 for wrong arguments and 1 when the engine or the list of
// pictures fails.
int main(int argc, char** argv) {
  std::vector<std::filesystem::path> args = Arguments(argc, argv);
  if (args.size() != 3) {
    std::fprintf(
        stderr, "usage: kestrel_grammar_demo <session.json> <output folder>\n");
    return 2;
  }
  const std::filesystem::path session = args[1];
  const std::filesystem::path out = args[2];
  std::error_code error;
  // The error_code overloads do not throw, and the code is not looked at: a folder that could not
  // be made shows up later, when files in it cannot be written.
  std::filesystem::create_directories(out, error);
  const std::filesystem::path transcript_path = out / "transcript.json";
  const std::filesystem::path log_path = out / "engine.log";
  // Clears what an earlier run left, so that an old transcript or log is not taken for this run's
  // if the engine writes none.
  std::filesystem::remove(transcript_path, error);
  std::filesystem::remove(log_path, error);

  KestrelEngineMainFunction engine_main = LoadKestrelEngineMain();
  if (!engine_main) {
    std::fprintf(stderr, "cannot load the engine library\n");
    return 1;
  }
  std::vector<base::CommandLine::StringType> engine_args = {
      Native("kestrel_engine"), Native("--type=page-renderer"),
      Native("--session=") + session.native(),
      Native("--transcript=") + transcript_path.native(),
      Native("--log-file=") + log_path.native()};
  std::vector<const base::CommandLine::CharType*> engine_argv;
  // Taken only once engine_args is complete: the pointers lead into its strings, and a growing
  // vector would move them. engine_args must stay unchanged until engine_main returns.
  for (const auto& arg : engine_args) {
    engine_argv.push_back(arg.c_str());
  }
  const int code =
      engine_main(static_cast<int>(engine_argv.size()), engine_argv.data());
  std::optional<base::Value::Dict> transcript =
      code == 0 ? base::JSONReader::ReadDict(ReadAll(transcript_path))
                : std::nullopt;
  // Points into transcript, which therefore has to outlive the loop over the events. It is null
  // after a failed run, an unreadable transcript or one without the list, and all three end in the
  // same message.
  const base::Value::List* events =
      transcript ? transcript->FindList("events") : nullptr;
  if (!events) {
    std::string log = ReadAll(log_path);
    // Trailing line ends are cut so that the message closes with exactly one.
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) {
      log.pop_back();
    }
    std::fprintf(stderr, "the page renderer failed (exit code %d)%s%s\n", code,
                 log.empty() ? "" : ": ", log.c_str());
    return 1;
  }

  std::string field_box;
  if (const base::Value::List* box = transcript->FindList("field_box")) {
    for (const base::Value& v : *box) {
      // Joins the numbers with commas, as in 40,40,300,40, the form grammar_badge_snapshot takes
      // for --field.
      field_box += (field_box.empty() ? "" : ",") +
                   std::to_string(v.GetIfInt().value_or(0));
    }
  }
  std::ofstream pictures(out / "pictures.txt", std::ios::binary);
  // Counts visible badges only, so the file numbers have no gaps: grey, hidden, then red gives
  // badge-1-state1 and badge-2-state3.
  int badges = 0;
  for (const base::Value& value : *events) {
    const base::Value::Dict* event = value.GetIfDict();
    if (!event) {
      continue;
    }
    const std::string kind = Str(*event, "kind");
    std::string line;
    if (kind == "preferences") {
      line =
          "the browser's preferences: " + std::to_string(Int(*event, "bytes")) +
          " bytes, " + (event->FindBool("read") == true ? "read" : "refused");
    } else if (kind == "step") {
      line = "user " + Step(*event);
    } else if (kind == "request") {
      line = "checker asked: \"" + Text(*event, "text") + "\"";
    } else if (kind == "answer") {
      line = "checker answered: " + Issues(event->FindList("issues"));
    } else if (kind == "markers") {
      line = "grammar markers: " + Ranges(*event);
    } else if (kind == "review_menu") {
      line = "review menu at (" +
             std::to_string(int(event->FindDouble("x").value_or(0))) + ", " +
             std::to_string(int(event->FindDouble("y").value_or(0))) + "): \"" +
             Text(*event, "text") + "\", corrected: \"" +
             Text(*event, "corrected_text") + "\"";
    } else if (kind == "suggestion_menu") {
      line = "suggestion menu on \"" + Text(*event, "marked_text") + "\":";
      if (const base::Value::List* list = event->FindList("suggestions")) {
        for (const base::Value& s : *list) {
          if (const base::Value::Dict* suggestion = s.GetIfDict()) {
            line +=
                " \"" + Text(*suggestion, "suggestion") + "\"" +
                (suggestion->FindBool("grammar") == true ? " (grammar)" : "");
          }
        }
      }
    } else if (kind == "badge") {
      const int state = Int(*event, "state");
      line = "badge: " + BadgeName(state, Int(*event, "count"));
      if (state != 0) {
        ++badges;
        const std::string name = "badge-" + std::to_string(badges) + "-state" +
                                 std::to_string(state);
        // The temporary stream closes at the end of the statement, so the dump is complete before
        // its line goes into the list. The PNG is only named here, not drawn.
        std::ofstream(out / (name + ".txt"), std::ios::binary)
            << Str(*event, "display_list");
        pictures << name << ".txt " << name << ".png " << field_box << "\n";
        line += "  [" + name + ".png]";
      }
    } else {
      // Events of other kinds are passed over without a line of output.
      continue;
    }
    std::printf("%8.3f s  %s\n", Int(*event, "time_ms") / 1000.0, line.c_str());
  }
  std::printf("final text: \"%s\"\n", Text(*transcript, "final_text").c_str());
  // Closing flushes what is still buffered, so a failed open, write or flush is visible in the
  // stream's state by the time the exit code is chosen.
  pictures.close();
  return pictures ? 0 : 1;
}
