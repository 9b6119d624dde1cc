/*
 * Renders a status as "OK" or, for example, "code 3: bad size [a.cc:7]", with the brackets only
 * when a location is set.
 */
#include "absl/status/status.h"

namespace absl {

std::string Status::ToString() const {
  if (ok()) {
    return "OK";
  }
  std::string text =
      "code " + std::to_string(static_cast<int>(code_)) + ": " + message_;
  if (location_) {
    text += " [" + location_->file_name + ":" +
            std::to_string(location_->line) + "]";
  }
  return text;
}

}  // namespace absl
