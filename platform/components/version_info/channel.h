#ifndef COMPONENTS_VERSION_INFO_CHANNEL_H_
#define COMPONENTS_VERSION_INFO_CHANNEL_H_

#include <string_view>

namespace version_info {

// The release channels, from the least to the most stable. The values are
// the engine's.
enum class Channel {
  UNKNOWN = 0,
  CANARY = 1,
  DEV = 2,
  BETA = 3,
  STABLE = 4,
};

// The channel's name as messages show it.
constexpr std::string_view GetChannelString(Channel channel) {
  switch (channel) {
    case Channel::UNKNOWN:
      return "unknown";
    case Channel::CANARY:
      return "canary";
    case Channel::DEV:
      return "dev";
    case Channel::BETA:
      return "beta";
    case Channel::STABLE:
      return "stable";
  }
  return "unknown";
}

}  // namespace version_info

#endif  // COMPONENTS_VERSION_INFO_CHANNEL_H_
