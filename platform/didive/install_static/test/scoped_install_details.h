#ifndef DIDIVE_INSTALL_STATIC_TEST_SCOPED_INSTALL_DETAILS_H_
#define DIDIVE_INSTALL_STATIC_TEST_SCOPED_INSTALL_DETAILS_H_

#include <string>

namespace install_static {

// Makes the process an install with `install_suffix` for the object's
// lifetime, then the primary install again.
class ScopedInstallDetails {
 public:
  explicit ScopedInstallDetails(const std::wstring& install_suffix);
  ScopedInstallDetails(const ScopedInstallDetails&) = delete;
  ScopedInstallDetails& operator=(const ScopedInstallDetails&) = delete;
  ~ScopedInstallDetails();
};

}  // namespace install_static

#endif  // DIDIVE_INSTALL_STATIC_TEST_SCOPED_INSTALL_DETAILS_H_
