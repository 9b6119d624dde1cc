#ifndef BASE_VERSION_H_
#define BASE_VERSION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A dotted version number such as "1.2.3.4": one or more components, each
// decimal digits that fit 32 bits, no sign and no blanks.
class Version {
 public:
  // An invalid version.
  Version();
  // Invalid unless `version` has the form above.
  explicit Version(std::string_view version);
  Version(const Version&);
  Version& operator=(const Version&);
  ~Version();

  bool IsValid() const { return !components_.empty(); }
  // Empty when invalid.
  const std::vector<uint32_t>& components() const { return components_; }
  // The components joined by '.'; "invalid" when invalid.
  std::string GetString() const;

 private:
  std::vector<uint32_t> components_;
};

}  // namespace base

#endif  // BASE_VERSION_H_
