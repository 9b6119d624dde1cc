/*
 * Turns a page's start request into a session configuration, asks the embedder's speech hook about
 * it, updates the process's speech configuration from the answer, and then runs the start
 * callback.
 */
#include "content/browser/speech/speech_recognition_dispatcher_host.h"

#include <utility>

#include "base/check.h"
#include "content/browser/speech/kestrel_speech_service_config.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/common/content_client.h"

namespace content {

// static
void SpeechRecognitionDispatcherHost::StartRequestOnUI(
    BrowserContext* browser_context,
    const url::Origin& origin,
    const StartRequestParams& params,
    StartSessionCallback start_session) {
  DCHECK(browser_context);
  SpeechRecognitionSessionConfig config;
  config.language = params.language;
  config.continuous = params.continuous;
  config.interim_results = params.interim_results;
  config.max_hypotheses = params.max_hypotheses;
  config.origin = origin;

  const std::string answer =
      GetContentClient()->browser()->GetKestrelSpeechRecognitionConfig(
          browser_context, config);
  UpdateKestrelSpeechServiceConfig(GetKestrelSpeechServiceConfigHolder(),
                                   browser_context, answer);

  // Comes last, so the speech configuration is up to date when the session starts; an empty answer
  // does not hold the session back.
  std::move(start_session).Run(config);
}

}  // namespace content
