/*
 * Runs one start request for each of two hook answers, empty and non-empty, and checks that the
 * session starts with the page's parameters either way. The callback copies the configuration into
 * a local, which shows both that it ran and what it was given. After the non-empty answer the
 * process's speech configuration is checked as well.
 */
#include "content/browser/speech/speech_recognition_dispatcher_host.h"

#include <optional>

#include "base/functional/bind.h"
#include "content/browser/speech/kestrel_speech_service_config.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {
namespace {

TEST(SpeechRecognitionDispatcherHostTest, RequestGoesOnWhateverTheHookAnswers) {
  const url::Origin origin =
      url::Origin::Create(GURL("https://page.example/talk"));
  SpeechRecognitionDispatcherHost::StartRequestParams params;
  params.language = "de-DE";
  params.continuous = true;
  params.interim_results = true;
  params.max_hypotheses = 3;

  for (const char* answer : {"", "on"}) {
    SCOPED_TRACE(answer);
    // A new client and context for each answer, so the single recorded hook call and the factory
    // compared below belong to this round.
    TestContentBrowserClient client;
    client.SetSpeechRecognitionConfigAnswer(answer);
    TestBrowserContext context;

    // Stays empty unless the callback runs. A raw pointer to it is enough, since the callback runs
    // before StartRequestOnUI returns.
    std::optional<SpeechRecognitionSessionConfig> started;
    SpeechRecognitionDispatcherHost::StartRequestOnUI(
        &context, origin, params,
        base::BindOnce(
            [](std::optional<SpeechRecognitionSessionConfig>* out,
               const SpeechRecognitionSessionConfig& config) { *out = config; },
            &started));

    ASSERT_TRUE(started);
    EXPECT_EQ("de-DE", started->language);
    EXPECT_TRUE(started->continuous);
    EXPECT_TRUE(started->interim_results);
    EXPECT_EQ(3u, started->max_hypotheses);
    EXPECT_EQ(origin, started->origin);

    // The hook saw the session's configuration before the session started.
    ASSERT_EQ(1u, client.speech_config_requests().size());
    EXPECT_EQ(&context, client.speech_config_requests()[0].browser_context);
    EXPECT_EQ("de-DE", client.speech_config_requests()[0].config.language);
    EXPECT_EQ(origin, client.speech_config_requests()[0].config.origin);

    // Nothing is checked for the empty answer: the process's holder outlives the round, so an
    // earlier request may already have made a configuration.
    if (*answer) {
      // The process's configuration now points at this context's factory.
      KestrelSpeechServiceConfig* config =
          GetKestrelSpeechServiceConfigHolder().GetIfMade();
      ASSERT_NE(nullptr, config);
      EXPECT_EQ("https://speech.kestrel.example", config->base_url);
      EXPECT_EQ(context.GetDefaultStoragePartition()
                    ->GetURLLoaderFactoryForBrowserProcess(),
                config->url_loader_factory);
    }
  }
}

}  // namespace
}  // namespace content
