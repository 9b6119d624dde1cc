/*
 * Makes the speech service's configuration and keeps it up to date. A request with a non-empty
 * hook answer gets the configuration from the holder, which makes it on first use, and then fills
 * in the data directory and the loader factory. Requests share that one object, so each sees what
 * earlier ones left in it.
 */
#include "content/browser/speech/kestrel_speech_service_config.h"

#include "base/path_service.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/storage_partition.h"
#include "didive/common/kestrel_constants.h"

namespace content {

KestrelSpeechServiceConfig::KestrelSpeechServiceConfig() = default;
KestrelSpeechServiceConfig::~KestrelSpeechServiceConfig() = default;

std::unique_ptr<KestrelSpeechServiceConfig> MakeSpeechServiceConfig() {
  auto config = std::make_unique<KestrelSpeechServiceConfig>();
  config->base_url = std::string("https://") + kestrel::kSpeechServiceHost;
  return config;
}

KestrelSpeechServiceConfigHolder::KestrelSpeechServiceConfigHolder(Maker maker)
    : maker_(maker) {}

KestrelSpeechServiceConfigHolder::~KestrelSpeechServiceConfigHolder() = default;

KestrelSpeechServiceConfig* KestrelSpeechServiceConfigHolder::Get() {
  // A thread that comes second waits here until the maker is done, so config_ can be read without
  // a lock afterwards.
  std::call_once(once_, [this] {
    config_ = maker_();
    // GetIfMade does not pass through once_; this release store, paired with its acquire load, is
    // what makes the finished object visible to it.
    made_.store(config_.get(), std::memory_order_release);
  });
  return config_.get();
}

KestrelSpeechServiceConfig* KestrelSpeechServiceConfigHolder::GetIfMade()
    const {
  return made_.load(std::memory_order_acquire);
}

KestrelSpeechServiceConfigHolder& GetKestrelSpeechServiceConfigHolder() {
  static KestrelSpeechServiceConfigHolder* const holder =
      new KestrelSpeechServiceConfigHolder();
  return *holder;
}

void UpdateKestrelSpeechServiceConfig(KestrelSpeechServiceConfigHolder& holder,
                                      BrowserContext* browser_context,
                                      const std::string& hook_answer) {
  if (hook_answer.empty()) {
    return;
  }
  KestrelSpeechServiceConfig* config = holder.Get();
  if (config->data_directory.empty()) {
    base::FilePath parent;
    if (base::PathService::Get(kSpeechServiceDataParentPathKey, &parent)) {
      // A parent of /home/u/data gives /home/u/data/SpeechToText.
      config->data_directory = parent.Append(kSpeechServiceDataFolderName);
    }
  }
  config->url_loader_factory = browser_context->GetDefaultStoragePartition()
                                   ->GetURLLoaderFactoryForBrowserProcess();
}

}  // namespace content
