#ifndef CONTENT_BROWSER_SPEECH_KESTREL_SPEECH_SERVICE_CONFIG_H_
#define CONTENT_BROWSER_SPEECH_KESTREL_SPEECH_SERVICE_CONFIG_H_

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "services/network/public/cpp/shared_url_loader_factory.h"

namespace content {

class BrowserContext;

// The path key (the engine's numbering) of the folder that holds the speech
// service's data folder.
inline constexpr int kSpeechServiceDataParentPathKey = 1001;
// The speech service's data folder within that folder.
inline constexpr base::FilePath::CharType kSpeechServiceDataFolderName[] =
    FILE_PATH_LITERAL("SpeechToText");

// How the product's speech service is reached. One per process, made on the
// first recognition request that uses the service and never destroyed; only
// the first three members are written by the browser side.
struct KestrelSpeechServiceConfig {
  KestrelSpeechServiceConfig();
  KestrelSpeechServiceConfig(const KestrelSpeechServiceConfig&) = delete;
  KestrelSpeechServiceConfig& operator=(const KestrelSpeechServiceConfig&) =
      delete;
  ~KestrelSpeechServiceConfig();

  // "https://" and the speech host, without a trailing slash.
  std::string base_url;
  // Empty until a request finds the parent folder.
  base::FilePath data_directory;
  // Replaced on every request: the last browser context's wins.
  scoped_refptr<network::SharedURLLoaderFactory> url_loader_factory;

  // Kept for the speech service's client; empty here.
  std::map<std::string, std::string> model_paths;
  std::map<std::string, std::string> language_models;
  std::map<std::string, std::string> session_options;
  std::set<std::string> installed_models;
  std::set<std::string> pending_models;
  std::vector<std::string> recent_sessions;
  size_t session_count = 0;

  base::WeakPtrFactory<KestrelSpeechServiceConfig> weak_factory{this};
};

// A configuration with the base URL set and everything else empty.
std::unique_ptr<KestrelSpeechServiceConfig> MakeSpeechServiceConfig();

// Holds one configuration, made by `maker` on the first Get() from whichever
// thread comes first; every caller gets that same one.
class KestrelSpeechServiceConfigHolder {
 public:
  using Maker = std::unique_ptr<KestrelSpeechServiceConfig> (*)();

  explicit KestrelSpeechServiceConfigHolder(
      Maker maker = &MakeSpeechServiceConfig);
  KestrelSpeechServiceConfigHolder(const KestrelSpeechServiceConfigHolder&) =
      delete;
  KestrelSpeechServiceConfigHolder& operator=(
      const KestrelSpeechServiceConfigHolder&) = delete;
  ~KestrelSpeechServiceConfigHolder();

  // Safe from any thread.
  KestrelSpeechServiceConfig* Get();
  // Null until the first Get() has made it.
  KestrelSpeechServiceConfig* GetIfMade() const;

 private:
  const Maker maker_;
  std::once_flag once_;
  std::unique_ptr<KestrelSpeechServiceConfig> config_;
  std::atomic<KestrelSpeechServiceConfig*> made_{nullptr};
};

// The process's holder; never destroyed.
KestrelSpeechServiceConfigHolder& GetKestrelSpeechServiceConfigHolder();

// A recognition request of `browser_context` whose speech hook answered
// `hook_answer`, on the UI thread. A non-empty answer makes `holder`'s
// configuration if needed, sets its data directory from the path key while
// that is empty (a missing key leaves it for the next request), and gives it
// the loader factory of the context's default partition. An empty answer
// touches nothing.
void UpdateKestrelSpeechServiceConfig(KestrelSpeechServiceConfigHolder& holder,
                                      BrowserContext* browser_context,
                                      const std::string& hook_answer);

}  // namespace content

#endif  // CONTENT_BROWSER_SPEECH_KESTREL_SPEECH_SERVICE_CONFIG_H_
