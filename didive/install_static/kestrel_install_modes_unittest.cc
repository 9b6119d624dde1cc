/*
 * Checks the install constants and the app id, with a scoped override supplying the install
 * suffix.
 */
#include "didive/install_static/kestrel_install_modes.h"

#include <string>

#include "didive/install_static/test/scoped_install_details.h"
#include "gtest/gtest.h"

namespace install_static {
namespace {

TEST(KestrelInstallModesTest, InstallConstants) {
  EXPECT_EQ(std::wstring(), kCompanyPathName);
  EXPECT_EQ(std::wstring(L"KestrelApp"), kProductPathName);
  // Counts the letters of "KestrelApp", without the terminator.
  EXPECT_EQ(10u, kProductPathNameLength);
}

TEST(KestrelInstallModesTest, AppIdBuilder) {
  struct Case {
    const wchar_t* suffix;
    bool with_suffix;
    const wchar_t* expected;
  };
  // The second case asks for a suffix when there is none; the third has one but does not ask, so
  // it must not show.
  const Case kCases[] = {
      {L"", false, L"KestrelApp"},
      {L"", true, L"KestrelApp"},
      {L"Canary", false, L"KestrelApp"},
      // No separator between the id and the suffix.
      {L"Canary", true, L"KestrelAppCanary"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "suffix \"" << c.suffix << "\", " << c.with_suffix);
    ScopedInstallDetails details(c.suffix);
    std::wstring id;
    AppIdBuilder(c.with_suffix, &id);
    EXPECT_EQ(c.expected, id);
    // It appends.
    std::wstring target = L"Global\\";
    // A non-empty target shows that existing text is kept: "Global\" becomes
    // "Global\KestrelAppCanary" in the last case.
    AppIdBuilder(c.with_suffix, &target);
    EXPECT_EQ(std::wstring(L"Global\\") + c.expected, target);
  }
}

}  // namespace
}  // namespace install_static
