#ifndef CONTENT_BROWSER_SPEECH_SPEECH_RECOGNITION_DISPATCHER_HOST_H_
#define CONTENT_BROWSER_SPEECH_SPEECH_RECOGNITION_DISPATCHER_HOST_H_

#include <cstdint>
#include <string>

#include "base/functional/callback.h"
#include "content/public/browser/speech_recognition_session_config.h"
#include "url/origin.h"

namespace content {

class BrowserContext;

// Starts the speech recognition sessions a frame asks for.
class SpeechRecognitionDispatcherHost {
 public:
  // A page's start request.
  struct StartRequestParams {
    std::string language;
    bool continuous = false;
    bool interim_results = false;
    uint32_t max_hypotheses = 1;
  };
  // Where the request goes on once the UI thread is done with it: the
  // session's start.
  using StartSessionCallback =
      base::OnceCallback<void(const SpeechRecognitionSessionConfig&)>;

  SpeechRecognitionDispatcherHost() = delete;

  // On the UI thread, for a frame of `origin` in `browser_context` (the
  // frame's, so non-null): builds the session's configuration, lets the
  // embedder's speech hook point the process's speech service
  // configuration at the product's service, then starts the session.
  static void StartRequestOnUI(BrowserContext* browser_context,
                               const url::Origin& origin,
                               const StartRequestParams& params,
                               StartSessionCallback start_session);
};

}  // namespace content

#endif  // CONTENT_BROWSER_SPEECH_SPEECH_RECOGNITION_DISPATCHER_HOST_H_
