#ifndef BASE_BASE_PATHS_H_
#define BASE_BASE_PATHS_H_

namespace base {

// Keys for PathService::Get().
enum BasePathKey {
  PATH_START = 0,

  FILE_EXE,     // The running program.
  FILE_MODULE,  // The module (exe or DLL) that holds this code.
  DIR_EXE,      // The folder of FILE_EXE.
  DIR_MODULE,   // The folder of FILE_MODULE.
  DIR_TEMP,     // The folder for temporary files.
  DIR_CURRENT,  // The current working directory.

  PATH_END
};

// Keys with a fixed value: the engine's numbering, which other folders' keys
// and stored settings rely on.
enum BasePathFixedKey {
  // Windows: the user's local application data folder. Nothing provides it
  // elsewhere.
  DIR_LOCAL_APP_DATA = 112,
};

}  // namespace base

#endif  // BASE_BASE_PATHS_H_
