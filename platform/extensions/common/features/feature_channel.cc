/*
 * Holds the channel in one process-wide atomic that starts as stable, and lets a scoped object
 * replace it and put it back.
 */
#include "extensions/common/features/feature_channel.h"

#include <atomic>

namespace extensions {

namespace {
std::atomic<version_info::Channel> g_current_channel{
    version_info::Channel::STABLE};
}  // namespace

version_info::Channel GetCurrentChannel() {
  return g_current_channel.load(std::memory_order_relaxed);
}

// Nested objects must end in reverse order, since each restores the value it found.
ScopedCurrentChannel::ScopedCurrentChannel(version_info::Channel channel)
    : original_(g_current_channel.exchange(channel)) {}

ScopedCurrentChannel::~ScopedCurrentChannel() {
  g_current_channel.store(original_);
}

}  // namespace extensions
