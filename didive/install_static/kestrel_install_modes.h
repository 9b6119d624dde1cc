#ifndef DIDIVE_INSTALL_STATIC_KESTREL_INSTALL_MODES_H_
#define DIDIVE_INSTALL_STATIC_KESTREL_INSTALL_MODES_H_

#include <cstddef>
#include <string>

namespace install_static {

// The install constants: the maker's path name (none) and the product's,
// which is the base app id.
extern const wchar_t kCompanyPathName[];
extern const wchar_t kProductPathName[];
// The length of kProductPathName, without the terminator.
extern const size_t kProductPathNameLength;

// Appends the product's app id to `target`: the base app id and, when
// `with_suffix`, the install's suffix right after it.
void AppIdBuilder(bool with_suffix, std::wstring* target);

}  // namespace install_static

#endif  // DIDIVE_INSTALL_STATIC_KESTREL_INSTALL_MODES_H_
