#ifndef DIDIVE_INSTALL_STATIC_INSTALL_DETAILS_H_
#define DIDIVE_INSTALL_STATIC_INSTALL_DETAILS_H_

#include <memory>
#include <string>

namespace install_static {

// What the running install is. The browser's install code sets it once at
// start-up; until then the process is the primary install.
class InstallDetails {
 public:
  explicit InstallDetails(std::wstring install_suffix);
  InstallDetails(const InstallDetails&) = delete;
  InstallDetails& operator=(const InstallDetails&) = delete;
  ~InstallDetails();

  // The process's details.
  static const InstallDetails& Get();
  // Replaces the process's details; null goes back to the primary install.
  static void SetForProcess(std::unique_ptr<InstallDetails> details);

  // The install mode's suffix ("Canary" for a channel install), empty for
  // the primary install.
  const std::wstring& install_suffix() const { return install_suffix_; }

 private:
  const std::wstring install_suffix_;
};

}  // namespace install_static

#endif  // DIDIVE_INSTALL_STATIC_INSTALL_DETAILS_H_
