#ifndef EXTENSIONS_COMMON_HASHED_EXTENSION_ID_H_
#define EXTENSIONS_COMMON_HASHED_EXTENSION_ID_H_

#include <string>
#include <string_view>

namespace extensions {

// The SHA-1 of an extension id as 40 uppercase hexadecimal digits, the form
// feature allowlists hold. Computed once, when the object is made.
class HashedExtensionId {
 public:
  HashedExtensionId() = default;
  explicit HashedExtensionId(std::string_view extension_id);

  // Empty when the system's cryptography failed; an empty value matches no
  // allowlist.
  const std::string& value() const { return value_; }

  friend bool operator==(const HashedExtensionId&,
                         const HashedExtensionId&) = default;

 private:
  std::string value_;
};

// True for 40 uppercase hexadecimal digits.
bool IsValidHashedExtensionId(std::string_view value);

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_HASHED_EXTENSION_ID_H_
