/*
 * Holds the process-wide session type, kRegular at the start, and lets a scoped object replace it
 * for a while.
 */
#include "extensions/common/features/feature_session_type.h"

#include <atomic>

namespace extensions {

namespace {
std::atomic<mojom::FeatureSessionType> g_current_session_type{
    mojom::FeatureSessionType::kRegular};
}  // namespace

mojom::FeatureSessionType GetCurrentFeatureSessionType() {
  return g_current_session_type.load(std::memory_order_relaxed);
}

// The exchange sets the new value and returns the old one in a single step. Nested objects must
// end in reverse order, or a stale value is restored.
ScopedCurrentFeatureSessionType::ScopedCurrentFeatureSessionType(
    mojom::FeatureSessionType type)
    : original_(g_current_session_type.exchange(type)) {}

ScopedCurrentFeatureSessionType::~ScopedCurrentFeatureSessionType() {
  g_current_session_type.store(original_);
}

}  // namespace extensions
