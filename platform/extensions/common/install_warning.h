#ifndef EXTENSIONS_COMMON_INSTALL_WARNING_H_
#define EXTENSIONS_COMMON_INSTALL_WARNING_H_

#include <string>

namespace extensions {

// A problem with a manifest that does not stop the extension from loading.
struct InstallWarning {
  InstallWarning(std::string message, std::string key, std::string specific)
      : message(std::move(message)),
        key(std::move(key)),
        specific(std::move(specific)) {}

  friend bool operator==(const InstallWarning&,
                         const InstallWarning&) = default;

  std::string message;
  std::string key;       // The manifest key the warning is about.
  std::string specific;  // The value under that key, when there is one.
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_INSTALL_WARNING_H_
