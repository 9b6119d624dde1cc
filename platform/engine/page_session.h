#ifndef ENGINE_PAGE_SESSION_H_
#define ENGINE_PAGE_SESSION_H_

#include <string>
#include <string_view>

#include "base/command_line.h"

namespace engine {

// Plays a page session: a headless page with one field, the browser's
// preference bytes, the user's steps on a mock clock and a grammar checker
// answering by rules, against the stand-in browser. Returns the transcript
// as JSON (times, checker requests and answers, markers, menus and the
// badge's states with their display lists), or false with `error` set when
// the session is not a valid one.
bool RunPageSession(std::string_view session_json,
                    std::string& transcript_json,
                    std::string& error);

// The page renderer process: reads --session=PATH, plays it and writes
// the transcript to --transcript=PATH. Returns the process exit code.
int RunPageRenderer(const base::CommandLine& command_line);

}  // namespace engine

#endif  // ENGINE_PAGE_SESSION_H_
