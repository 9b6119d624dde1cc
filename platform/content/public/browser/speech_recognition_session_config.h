#ifndef CONTENT_PUBLIC_BROWSER_SPEECH_RECOGNITION_SESSION_CONFIG_H_
#define CONTENT_PUBLIC_BROWSER_SPEECH_RECOGNITION_SESSION_CONFIG_H_

#include <cstdint>
#include <string>

#include "url/origin.h"

namespace content {

// What a speech recognition session is started with: the page's request and
// the origin it came from.
struct SpeechRecognitionSessionConfig {
  std::string language;
  bool continuous = false;
  bool interim_results = false;
  uint32_t max_hypotheses = 1;
  url::Origin origin;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_SPEECH_RECOGNITION_SESSION_CONFIG_H_
