/*
 * Sets the process's install details on construction and clears them on destruction.
 */
#include "didive/install_static/test/scoped_install_details.h"

#include <memory>

#include "didive/install_static/install_details.h"

namespace install_static {

ScopedInstallDetails::ScopedInstallDetails(const std::wstring& install_suffix) {
  InstallDetails::SetForProcess(
      std::make_unique<InstallDetails>(install_suffix));
}

ScopedInstallDetails::~ScopedInstallDetails() {
  // Does not bring back details set before this object was made, so scopes cannot be nested.
  InstallDetails::SetForProcess(nullptr);
}

}  // namespace install_static
