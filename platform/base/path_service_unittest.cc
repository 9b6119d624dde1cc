/*
 * Checks PathService against the running test program, the process's current directory and
 * environment, and small providers with fixed answers. Overrides are made through
 * ScopedPathOverride, so they end with their scope, and tests that change the directory or TMPDIR
 * put the old value back. Providers cannot be unregistered, so the tests that add them use
 * separate keys.
 */
#include "base/path_service.h"

#include <cstdio>
#include <string>

#include "base/base_paths.h"
#include "base/files/file_path.h"
#include "base/test/scoped_path_override.h"
#include "gtest/gtest.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace base {
namespace {

// Changes ASCII letters alone, which is enough to compare Windows names, where case does not
// matter.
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
  // Both keys must name the same file, so the two folders checked below are equal too.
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

  // The program's own folder is a target that surely exists.
  FilePath exe_dir = PathService::CheckedGet(DIR_EXE);
#if defined(_WIN32)
  ASSERT_TRUE(::SetCurrentDirectoryW(exe_dir.value().c_str()));
#else
  ASSERT_EQ(0, ::chdir(exe_dir.value().c_str()));
#endif
  FilePath now;
  ASSERT_TRUE(PathService::Get(DIR_CURRENT, &now));
  // Compared without case, because Windows may report the folder in another case than the one it
  // was set with.
  EXPECT_EQ(Lower(exe_dir.AsUTF8Unsafe()), Lower(now.AsUTF8Unsafe()));

#if defined(_WIN32)
  // The current directory belongs to the whole process, so later tests would otherwise run in the
  // wrong folder.
  ASSERT_TRUE(::SetCurrentDirectoryW(original.value().c_str()));
#else
  ASSERT_EQ(0, ::chdir(original.value().c_str()));
#endif
}

TEST(PathServiceTest, TempDirectory) {
  FilePath temp;
  ASSERT_TRUE(PathService::Get(DIR_TEMP, &temp));
  EXPECT_FALSE(temp.empty());
  // Stripping a second time changes nothing, which shows that the path came back without a
  // trailing separator.
  EXPECT_EQ(temp, temp.StripTrailingSeparators());
#if defined(_WIN32)
  EXPECT_TRUE(temp.IsAbsolute()) << temp.AsUTF8Unsafe();
  EXPECT_NE(0u, ::GetFileAttributesW(temp.value().c_str()) &
                    FILE_ATTRIBUTE_DIRECTORY);
#else
  const char* old = ::getenv("TMPDIR");
  // Copied at once, since the setenv() calls below may invalidate the pointer getenv() returned.
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", "/var/tmp/kestrel/", 1);
  // The trailing slash is dropped. The folder need not exist, since the lookup does not touch the
  // disk.
  ASSERT_TRUE(PathService::Get(DIR_TEMP, &temp));
  EXPECT_EQ(FilePath("/var/tmp/kestrel"), temp);
  ::setenv("TMPDIR", "", 1);
  // An empty TMPDIR must act like an unset one, not give an empty path.
  ASSERT_TRUE(PathService::Get(DIR_TEMP, &temp));
  EXPECT_EQ(FilePath("/tmp"), temp);
  // `old` serves here just to tell a variable that was unset from one that was empty; `saved` is
  // empty in both cases.
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
#endif
}

// The two markers that bound the base keys are not keys themselves, and a negative key has no
// answer either.
TEST(PathServiceTest, UnknownKeyFailsAndLeavesResult) {
  FilePath result(FILE_PATH_LITERAL("unchanged"));
  EXPECT_FALSE(PathService::Get(PATH_START, &result));
  EXPECT_FALSE(PathService::Get(PATH_END, &result));
  EXPECT_FALSE(PathService::Get(-1, &result));
  EXPECT_EQ(FilePath(FILE_PATH_LITERAL("unchanged")), result);
}

#if defined(_WIN32)
constexpr FilePath::CharType kOverridePath[] = L"C:\\override\\dir";
constexpr FilePath::CharType kOtherPath[] = L"C:\\other";
constexpr FilePath::CharType kRelativePath[] = L"relative\\dir";
#else
constexpr FilePath::CharType kOverridePath[] = "/override/dir";
constexpr FilePath::CharType kOtherPath[] = "/other";
constexpr FilePath::CharType kRelativePath[] = "relative/dir";
#endif

// Keys far from every real range, one block per test: providers stay
// registered for the rest of the process.
constexpr int kFirstProviderKey = 90000;
// The block at 90000 is used up to 90019, so this one stays clear of it.
constexpr int kFallThroughKey = 90100;

// Providers are plain function pointers without state, so each fixed answer needs a function of
// its own.
bool AnswerWithOverridePath(int key, FilePath* result) {
  *result = FilePath(kOverridePath);
  return true;
}

bool AnswerWithOtherPath(int key, FilePath* result) {
  *result = FilePath(kOtherPath);
  return true;
}

// Stands for a provider that covers a key but cannot tell its path.
bool AnswerNothing(int key, FilePath* result) {
  return false;
}

TEST(PathServiceTest, OverrideWinsUntilRemoved) {
  const FilePath original = PathService::CheckedGet(DIR_TEMP);
  {
    ScopedPathOverride temp(DIR_TEMP, FilePath(kOverridePath));
    EXPECT_EQ(FilePath(kOverridePath), PathService::CheckedGet(DIR_TEMP));
  }
  EXPECT_EQ(original, PathService::CheckedGet(DIR_TEMP));
  // Leaving the scope has already removed the override, so there is none left to drop.
  EXPECT_FALSE(PathService::RemoveOverrideForTests(DIR_TEMP));

  // Only absolute paths; a refused override changes nothing.
  EXPECT_FALSE(PathService::Override(DIR_TEMP, FilePath(kRelativePath)));
  EXPECT_EQ(original, PathService::CheckedGet(DIR_TEMP));
  // An empty path is not absolute, so it is refused as well.
  EXPECT_FALSE(PathService::Override(DIR_TEMP, FilePath()));

  // An override answers a key nothing else knows.
  FilePath result;
  // Key 89999 lies just below the range the next test registers, so it has no answer whichever
  // test runs first.
  EXPECT_FALSE(PathService::Get(kFirstProviderKey - 1, &result));
  {
    ScopedPathOverride unknown(kFirstProviderKey - 1, FilePath(kOtherPath));
    EXPECT_TRUE(PathService::Get(kFirstProviderKey - 1, &result));
    EXPECT_EQ(FilePath(kOtherPath), result);
  }
  EXPECT_FALSE(PathService::Get(kFirstProviderKey - 1, &result));
}

TEST(PathServiceTest, ProvidersAnswerTheirRangeNewestFirst) {
  // The ranges are 90000 to 90009 here and 90005 to 90019 below, so keys 90005 to 90009 belong to
  // both.
  PathService::RegisterProvider(&AnswerWithOtherPath, kFirstProviderKey,
                                kFirstProviderKey + 10);
  PathService::RegisterProvider(&AnswerWithOverridePath, kFirstProviderKey + 5,
                                kFirstProviderKey + 20);
  struct Case {
    int key;
    const FilePath::CharType* expected;  // Null: no answer.
  };
  const Case kCases[] = {
      {kFirstProviderKey - 1, nullptr},
      {kFirstProviderKey, kOtherPath},
      {kFirstProviderKey + 4, kOtherPath},
      // Both ranges: the newer provider.
      {kFirstProviderKey + 5, kOverridePath},
      {kFirstProviderKey + 9, kOverridePath},
      {kFirstProviderKey + 19, kOverridePath},
      // The end of a range is outside it.
      {kFirstProviderKey + 20, nullptr},
  };
  for (const Case& c : kCases) {
    // Names the key in a failure message, as all cases share the same checks.
    SCOPED_TRACE(c.key);
    // A fresh marker for each case, so that a failed lookup which wrote to the result would be
    // noticed.
    FilePath result(FILE_PATH_LITERAL("unchanged"));
    if (c.expected) {
      EXPECT_TRUE(PathService::Get(c.key, &result));
      EXPECT_EQ(FilePath(c.expected), result);
    } else {
      EXPECT_FALSE(PathService::Get(c.key, &result));
      EXPECT_EQ(FilePath(FILE_PATH_LITERAL("unchanged")), result);
    }
  }

  // An override beats a provider.
  ScopedPathOverride key(kFirstProviderKey, FilePath(kOverridePath));
  // Without the override this key gives kOtherPath, as the second case above shows.
  EXPECT_EQ(FilePath(kOverridePath),
            PathService::CheckedGet(kFirstProviderKey));
}

TEST(PathServiceTest, ProviderThatCannotTellLetsTheNextTry) {
  PathService::RegisterProvider(&AnswerWithOtherPath, kFallThroughKey,
                                kFallThroughKey + 1);
  // Registered last and therefore asked first; its false must pass the key on to the older
  // provider instead of ending the lookup.
  PathService::RegisterProvider(&AnswerNothing, kFallThroughKey,
                                kFallThroughKey + 1);
  EXPECT_EQ(FilePath(kOtherPath), PathService::CheckedGet(kFallThroughKey));
}

TEST(PathServiceTest, LocalAppData) {
  // Pins the key's number, so a change to the order of the base keys shows up here.
  EXPECT_EQ(112, DIR_LOCAL_APP_DATA);
  FilePath path;
#if defined(_WIN32)
  ASSERT_TRUE(PathService::Get(DIR_LOCAL_APP_DATA, &path));
  EXPECT_TRUE(path.IsAbsolute()) << path.AsUTF8Unsafe();
  EXPECT_EQ(path, path.StripTrailingSeparators());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES,
            ::GetFileAttributesW(path.value().c_str()));
#else
  // The lookup outside Windows has no case for this key, and the providers registered above are
  // far from 112.
  EXPECT_FALSE(PathService::Get(DIR_LOCAL_APP_DATA, &path));
#endif
  // The override needs no support from the system, so from here on the same check holds on every
  // platform.
  ScopedPathOverride local(DIR_LOCAL_APP_DATA, FilePath(kOverridePath));
  EXPECT_EQ(FilePath(kOverridePath),
            PathService::CheckedGet(DIR_LOCAL_APP_DATA));
}

}  // namespace
}  // namespace base
