/*
 * Tests the default user-data directory twice: with a fixed local application data folder and
 * different suffixes, then with whatever the real system reports.
 */
#include "didive/install_static/user_data_dir.h"

#include "base/base_paths.h"
#include "base/path_service.h"
#include "base/test/scoped_path_override.h"
#include "didive/install_static/test/scoped_install_details.h"
#include "gtest/gtest.h"

namespace install_static {
namespace {

#if defined(_WIN32)
constexpr base::FilePath::CharType kLocalAppData[] =
    L"C:\\Users\\someone\\AppData\\Local";
#else
constexpr base::FilePath::CharType kLocalAppData[] = "/home/someone/.local";
#endif

TEST(UserDataDirTest, BelowLocalAppDataWithTheSuffix) {
  // Lives for the whole test, so the expected paths do not depend on the machine or the user.
  base::ScopedPathOverride local(base::DIR_LOCAL_APP_DATA,
                                 base::FilePath(kLocalAppData));
  struct Case {
    const wchar_t* suffix;
    const base::FilePath::CharType* folder;
  };
  const Case kCases[] = {
      {L"", FILE_PATH_LITERAL("KestrelApp")},
      {L"Canary", FILE_PATH_LITERAL("KestrelAppCanary")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(base::FilePath(c.folder).AsUTF8Unsafe());
    ScopedInstallDetails details(c.suffix);
    base::FilePath dir;
    // An ASSERT, since `dir` would stay empty on failure and the comparison would say nothing
    // useful.
    ASSERT_TRUE(GetDefaultUserDataDirectory(&dir));
    EXPECT_EQ(base::FilePath(kLocalAppData)
                  .Append(c.folder)
                  .Append(FILE_PATH_LITERAL("User Data")),
              dir);
  }
}

TEST(UserDataDirTest, FromTheSystem) {
  // A recognisable start value, to show below that a failed call does not write to its result.
  base::FilePath dir(FILE_PATH_LITERAL("unchanged"));
#if defined(_WIN32)
  base::FilePath local;
  ASSERT_TRUE(base::PathService::Get(base::DIR_LOCAL_APP_DATA, &local));
  ASSERT_TRUE(GetDefaultUserDataDirectory(&dir));
  // No install details are set in this test, so it expects the plain app id without a suffix.
  EXPECT_EQ(local.Append(L"KestrelApp").Append(L"User Data"), dir);
#else
  // Nothing gives the local application data folder here.
  EXPECT_FALSE(GetDefaultUserDataDirectory(&dir));
  EXPECT_EQ(base::FilePath(FILE_PATH_LITERAL("unchanged")), dir);
#endif
}

}  // namespace
}  // namespace install_static
