/*
 * Parses dotted text into numbers and prints them back; the parser fills a local vector and stores
 * it only after the last component passes, so each early return leaves `components_` empty, which
 * means invalid.
 */
#include "base/version.h"

#include <utility>

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"

namespace base {

Version::Version() = default;

Version::Version(std::string_view version) {
  std::vector<uint32_t> components;
  while (true) {
    const size_t dot = version.find('.');
    const std::string_view part = version.substr(0, dot);
    // StringToUint takes a sign; a component does not.
    if (part.empty() || !IsAsciiDigit(part.front())) {
      return;
    }
    unsigned value = 0;
    if (!StringToUint(part, &value)) {
      return;
    }
    components.push_back(value);
    if (dot == std::string_view::npos) {
      break;
    }
    // The dot is dropped with its component, so "1." leaves an empty remainder that the next pass
    // rejects.
    version.remove_prefix(dot + 1);
  }
  components_ = std::move(components);
}

Version::Version(const Version&) = default;
Version& Version::operator=(const Version&) = default;
Version::~Version() = default;

std::string Version::GetString() const {
  if (!IsValid()) {
    return "invalid";
  }
  std::string result;
  for (size_t i = 0; i < components_.size(); ++i) {
    if (i > 0) {
      result.push_back('.');
    }
    result += NumberToString(components_[i]);
  }
  return result;
}

}  // namespace base
