#include "base/path_service.h"

#include <cstdio>
#include <string>

#include "base/base_paths.h"
#include "base/files/file_path.h"
#include "gtest/gtest.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace base {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

TEST(PathServiceTest, ExeAndModule) {
  FilePath exe;
  ASSERT_TRUE(PathService::Get(FILE_EXE, &exe));
  EXPECT_TRUE(exe.IsAbsolute()) << exe.AsUTF8Unsafe();
  // This code is linked statically into the test program.
#if defined(_WIN32)
  EXPECT_EQ("base_unittests.exe", Lower(exe.BaseName().AsUTF8Unsafe()));
#else
  EXPECT_EQ("base_unittests", exe.BaseName().AsUTF8Unsafe());
#endif

  FilePath module;
  ASSERT_TRUE(PathService::Get(FILE_MODULE, &module));
  EXPECT_EQ(exe, module);

  FilePath dir;
  ASSERT_TRUE(PathService::Get(DIR_EXE, &dir));
  EXPECT_EQ(exe.DirName(), dir);
  ASSERT_TRUE(PathService::Get(DIR_MODULE, &dir));
  EXPECT_EQ(module.DirName(), dir);
  EXPECT_EQ(exe, PathService::CheckedGet(FILE_EXE));
}

TEST(PathServiceTest, CurrentDirectoryFollowsChanges) {
  FilePath original;
  ASSERT_TRUE(PathService::Get(DIR_CURRENT, &original));
  EXPECT_TRUE(original.IsAbsolute());

  FilePath exe_dir = PathService::CheckedGet(DIR_EXE);
#if defined(_WIN32)
  ASSERT_TRUE(::SetCurrentDirectoryW(exe_dir.value().c_str()));
#else
  ASSERT_EQ(0, ::chdir(exe_dir.value().c_str()));
#endif
  FilePath now;
  ASSERT_TRUE(PathService::Get(DIR_CURRENT, &now));
  EXPECT_EQ(Lower(exe_dir.AsUTF8Unsafe()), Lower(now.AsUTF8Unsafe()));

#if defined(_WIN32)
  ASSERT_TRUE(::SetCurrentDirectoryW(original.value().c_str()));
#else
  ASSERT_EQ(0, ::chdir(original.value().c_str()));
#endif
}

TEST(PathServiceTest, TempDirectory) {
  FilePath temp;
  ASSERT_TRUE(PathService::Get(DIR_TEMP, &temp));
  EXPECT_FALSE(temp.empty());
  EXPECT_EQ(temp, temp.StripTrailingSeparators());
#if defined(_WIN32)
  EXPECT_TRUE(temp.IsAbsolute()) << temp.AsUTF8Unsafe();
  EXPECT_NE(0u, ::GetFileAttributesW(temp.value().c_str()) &
                    FILE_ATTRIBUTE_DIRECTORY);
#else
  const char* old = ::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", "/var/tmp/kestrel/", 1);
  ASSERT_TRUE(PathService::Get(DIR_TEMP, &temp));
  EXPECT_EQ(FilePath("/var/tmp/kestrel"), temp);
  ::setenv("TMPDIR", "", 1);
  ASSERT_TRUE(PathService::Get(DIR_TEMP, &temp));
  EXPECT_EQ(FilePath("/tmp"), temp);
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
#endif
}

TEST(PathServiceTest, UnknownKeyFailsAndLeavesResult) {
  FilePath result(FILE_PATH_LITERAL("unchanged"));
  EXPECT_FALSE(PathService::Get(PATH_START, &result));
  EXPECT_FALSE(PathService::Get(PATH_END, &result));
  EXPECT_FALSE(PathService::Get(-1, &result));
  EXPECT_EQ(FilePath(FILE_PATH_LITERAL("unchanged")), result);
}

}  // namespace
}  // namespace base
