/*
 * Holds the product's path names and builds the app id from them and the current install's suffix.
 */
#include "didive/install_static/kestrel_install_modes.h"

#include <iterator>

#include "didive/install_static/install_details.h"

namespace install_static {

const wchar_t kCompanyPathName[] = L"";
const wchar_t kProductPathName[] = L"KestrelApp";
// The array size counts the terminator: 11 - 1 = 10.
const size_t kProductPathNameLength = std::size(kProductPathName) - 1;

void AppIdBuilder(bool with_suffix, std::wstring* target) {
  target->append(kProductPathName, kProductPathNameLength);
  if (with_suffix) {
    // Install details are read only on this path.
    target->append(InstallDetails::Get().install_suffix());
  }
}

}  // namespace install_static
