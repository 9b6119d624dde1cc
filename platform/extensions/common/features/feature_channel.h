#ifndef EXTENSIONS_COMMON_FEATURES_FEATURE_CHANNEL_H_
#define EXTENSIONS_COMMON_FEATURES_FEATURE_CHANNEL_H_

#include "components/version_info/channel.h"

namespace extensions {

// The channel features are evaluated for: the browser's release channel,
// stable in this build.
version_info::Channel GetCurrentChannel();

// Sets the channel for the life of the object, on the test's thread.
class ScopedCurrentChannel {
 public:
  explicit ScopedCurrentChannel(version_info::Channel channel);
  ScopedCurrentChannel(const ScopedCurrentChannel&) = delete;
  ScopedCurrentChannel& operator=(const ScopedCurrentChannel&) = delete;
  ~ScopedCurrentChannel();

 private:
  version_info::Channel original_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_FEATURES_FEATURE_CHANNEL_H_
