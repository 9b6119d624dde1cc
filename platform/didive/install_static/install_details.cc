/*
 * Holds the process-wide install details and falls back to the primary install while none are set.
 */
#include "didive/install_static/install_details.h"

#include <atomic>
#include <utility>

namespace install_static {
namespace {

// Owns the object it points to; null stands for the primary install.
std::atomic<InstallDetails*> g_details{nullptr};

}  // namespace

InstallDetails::InstallDetails(std::wstring install_suffix)
    : install_suffix_(std::move(install_suffix)) {}

InstallDetails::~InstallDetails() = default;

// static
const InstallDetails& InstallDetails::Get() {
  // Never deleted, so the reference stays valid during shutdown.
  static const InstallDetails* primary = new InstallDetails(L"");
  const InstallDetails* details = g_details.load();
  return details ? *details : *primary;
}

// static
void InstallDetails::SetForProcess(std::unique_ptr<InstallDetails> details) {
  // The previous object dies here, and with it references that Get() returned to it.
  delete g_details.exchange(details.release());
}

}  // namespace install_static
