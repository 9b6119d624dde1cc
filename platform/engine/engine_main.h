#ifndef ENGINE_ENGINE_MAIN_H_
#define ENGINE_ENGINE_MAIN_H_

#include "base/command_line.h"

#if defined(_WIN32)
#define KESTREL_ENGINE_EXPORT __declspec(dllexport)
#else
#define KESTREL_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

// The engine library's entry export. `argv` is the child process's command
// line, program first; --type names the process type. Returns the process
// exit code. Process types so far: "on-device-model" and "page-renderer"
// (a page session played on a mock clock, engine/page_session.h).
extern "C" KESTREL_ENGINE_EXPORT int KestrelEngineMain(
    int argc,
    const base::CommandLine::CharType* const* argv);

using KestrelEngineMainFunction =
    int (*)(int argc, const base::CommandLine::CharType* const* argv);

#endif  // ENGINE_ENGINE_MAIN_H_
