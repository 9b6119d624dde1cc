#ifndef ENGINE_ENGINE_LOADER_H_
#define ENGINE_ENGINE_LOADER_H_

#include "engine/engine_main.h"

#if defined(_WIN32)
#include <windows.h>

#include <filesystem>
#include <string>
#endif

// The engine library's entry for a program that sits beside it: on Windows
// kestrel_engine.dll is loaded from the program's own folder, as the
// browser does, and stays loaded; elsewhere the engine library is linked
// in. Null when the library or its entry cannot be found.
inline KestrelEngineMainFunction LoadKestrelEngineMain() {
#if defined(_WIN32)
  wchar_t exe[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::filesystem::path dll =
      std::filesystem::path(std::wstring(exe, length)).parent_path() /
      L"kestrel_engine.dll";
  HMODULE library = LoadLibraryW(dll.c_str());
  if (!library) {
    return nullptr;
  }
  return reinterpret_cast<KestrelEngineMainFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "KestrelEngineMain")));
#else
  return &KestrelEngineMain;
#endif
}

#endif  // ENGINE_ENGINE_LOADER_H_
