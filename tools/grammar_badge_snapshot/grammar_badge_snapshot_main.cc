// grammar_badge_snapshot [--field=X,Y,W,H] [--margin=N] DUMP PNG
//
// Draws the display list in DUMP (the text form the engine's paint
// controller writes) into PNG, over a text field at the given box when
// --field is given, keeping the field and a margin of N pixels (8 by
// default) around it.

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/grammar_badge_snapshot/grammar_badge_snapshot.h"

namespace {

// Accepts the text only as one whole decimal number. from_chars stops at the first foreign
// character, so "12x" fails the pointer check, while an empty text or an overflow fails through
// ec.
bool ParseInt(std::string_view text, int& value) {
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseField(std::string_view text, gfx::Rect& field) {
  int v[4];
  for (int i = 0; i < 4; ++i) {
    size_t end = text.find(',');
    // Demands a comma after each of the first three numbers and none after the fourth, so both
    // 1,2,3 and 1,2,3,4,5 are refused.
    if ((end == std::string_view::npos) != (i == 3) ||
        !ParseInt(text.substr(0, end), v[i])) {
      return false;
    }
    if (end != std::string_view::npos)
      text.remove_prefix(end + 1);
  }
  if (v[2] <= 0 || v[3] <= 0)
    return false;
  field = gfx::Rect(v[0], v[1], v[2], v[3]);
  return true;
}

// Exit code 2 stands for a wrong command line; failures to read, draw or write give 1.
int Usage() {
  std::fprintf(stderr,
               "usage: grammar_badge_snapshot [--field=X,Y,W,H] [--margin=N] "
               "DUMP PNG\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  grammar_badge_snapshot::Options options;
  std::string dump_path;
  std::string png_path;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--field=")) {
      gfx::Rect field;
      if (!ParseField(arg.substr(8), field))
        return Usage();
      options.field = field;
    } else if (arg.starts_with("--margin=")) {
      if (!ParseInt(arg.substr(9), options.margin) || options.margin < 0 ||
          options.margin > 1000) {
        return Usage();
      }
    } else if (dump_path.empty()) {
      dump_path = std::string(arg);
    } else if (png_path.empty()) {
      png_path = std::string(arg);
    } else {
      return Usage();
    }
  }
  if (dump_path.empty() || png_path.empty())
    return Usage();

  std::ifstream in(dump_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", dump_path.c_str());
    return 1;
  }
  std::stringstream dump;
  // An empty file sets the fail bit of dump, but dump.str() is still a valid empty string, and
  // Render can draw the bare field from it.
  dump << in.rdbuf();
  grammar_badge_snapshot::Picture picture;
  std::string error;
  const bool rendered =
      grammar_badge_snapshot::Render(dump.str(), options, picture, error);
  // Done before the result is looked at, so the fonts are released whether or not the drawing
  // worked. WritePng needs no fonts and may follow.
  grammar_badge_snapshot::ReleaseFontCaches();
  if (!rendered) {
    std::fprintf(stderr, "%s: %s\n", dump_path.c_str(), error.c_str());
    return 1;
  }
  if (!grammar_badge_snapshot::WritePng(picture, png_path)) {
    std::fprintf(stderr, "cannot write %s\n", png_path.c_str());
    return 1;
  }
  return 0;
}
