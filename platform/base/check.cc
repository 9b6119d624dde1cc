/*
 * Builds the report of a failed check in a temporary whose destructor prints it and crashes, so
 * that a message streamed after the condition is in the report before it goes out.
 */
#include "base/check.h"

#include <cstdio>
#include <string>

namespace logging {

CheckError::CheckError(const char* file, int line, const char* condition) {
  const char* base = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\')
      base = p + 1;
  }
  stream_ << "[FATAL:" << base << '(' << line
          << ")] Check failed: " << condition << ". ";
}

CheckError::~CheckError() {
  stream_ << '\n';
  const std::string text = stream_.str();
  // Straight to the stream, unbuffered: the process ends right after.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  base::ImmediateCrash();
}

void NotReached(const char* file, int line) {
#if DCHECK_IS_ON()
  // The temporary dies at the end of this statement and takes the process with it, so the crash
  // below serves builds without debug checks.
  CheckError(file, line, "false").stream() << "NOTREACHED. ";
#endif
  base::ImmediateCrash();
}

}  // namespace logging
