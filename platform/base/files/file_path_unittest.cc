/*
 * Pins down how FilePath takes paths apart, joins and classifies them, mostly with tables that a
 * loop runs through while a trace names the failing input. Rows outside the #if hold on every
 * platform and use '/', which Windows accepts as well. Rows inside it cover drive letters and UNC
 * paths on Windows, and elsewhere the fact that a backslash or "C:" is ordinary text. Only strings
 * are compared, so no path has to exist.
 */
#include "base/files/file_path.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

// Path literals are wide on Windows and narrow elsewhere; the macro lets one table serve both.
#define FPL(x) FILE_PATH_LITERAL(x)

namespace base {
namespace {

using StringType = FilePath::StringType;

struct UnaryCase {
  const FilePath::CharType* input;
  const FilePath::CharType* expected;
};

struct BinaryCase {
  const FilePath::CharType* path;
  const FilePath::CharType* component;
  const FilePath::CharType* expected;
};

struct BoolCase {
  const FilePath::CharType* input;
  bool expected;
};

// Converts the native characters to UTF-8, because the trace messages are built from narrow
// strings.
std::string Trace(const FilePath::CharType* s) {
  return FilePath(s).AsUTF8Unsafe();
}

TEST(FilePathTest, DirName) {
  // A leading pair of separators is a root of its own, so "//a" gives "//" and not "/". Elsewhere
  // than on Windows three slashes count as one: "///a" is first cut to "///", which stripping then
  // reduces to "/". A drive letter without a separator stays bare, so "C:a" gives "C:" and not
  // "C:\".
  const UnaryCase kCases[] = {
    {FPL(""), FPL(".")},
    {FPL("."), FPL(".")},
    {FPL("a"), FPL(".")},
    {FPL("a/b"), FPL("a")},
    {FPL("a/b/"), FPL("a")},
    {FPL("a/b//"), FPL("a")},
    {FPL("/a/b"), FPL("/a")},
    {FPL("/a"), FPL("/")},
    {FPL("/"), FPL("/")},
    {FPL("//a"), FPL("//")},
    {FPL("//"), FPL("//")},
#if defined(_WIN32)
    {FPL("C:\\a\\b"), FPL("C:\\a")},
    {FPL("C:\\a"), FPL("C:\\")},
    {FPL("C:\\"), FPL("C:\\")},
    {FPL("c:\\a\\b\\"), FPL("c:\\a")},
    {FPL("C:\\a\\\\"), FPL("C:\\")},
    {FPL("C:/a/b"), FPL("C:/a")},
    {FPL("C:/a\\b"), FPL("C:/a")},
    {FPL("C:"), FPL("C:")},
    {FPL("C:a"), FPL("C:")},
    {FPL("C:a\\b"), FPL("C:a")},
    {FPL("\\\\server\\share\\x"), FPL("\\\\server\\share")},
    {FPL("\\\\server\\share"), FPL("\\\\server")},
    {FPL("\\\\server"), FPL("\\\\")},
    {FPL("\\\\"), FPL("\\\\")},
    {FPL("\\a"), FPL("\\")},
    {FPL("\\"), FPL("\\")},
    {FPL("a\\b"), FPL("a")},
#else
    {FPL("///a"), FPL("/")},
    // Backslashes are ordinary characters here.
    {FPL("C:\\a\\b"), FPL(".")},
    {FPL("/x/C:\\a"), FPL("/x")},
#endif
  };
  for (const UnaryCase& c : kCases) {
    SCOPED_TRACE(Trace(c.input));
    EXPECT_EQ(StringType(c.expected), FilePath(c.input).DirName().value());
  }
}

// Loops that walk up a path, as GetComponents does, end when DirName returns its own input. A root
// that kept changing would make them run forever.
TEST(FilePathTest, DirNameReachesAFixedPoint) {
  const FilePath::CharType* const kPaths[] = {
    FPL("/a/b/c/"),
    FPL("a/b/c"),
#if defined(_WIN32)
    FPL("C:\\Users\\x\\AppData\\client.json"),
    FPL("\\\\server\\share\\a\\b"),
    FPL("C:a\\b"),
#endif
  };
  for (const FilePath::CharType* path : kPaths) {
    SCOPED_TRACE(Trace(path));
    FilePath current(path);
    int steps = 0;
    while (current.DirName() != current) {
      current = current.DirName();
      // The longest walk here takes 4 steps, such as from "\\server\share\a\b" to "\\". The limit
      // turns an endless walk into a failure.
      ASSERT_LT(++steps, 10);
    }
  }
#if defined(_WIN32)
  FilePath root(FPL("C:\\Users\\x"));
  // The second call already reaches "C:\" and the third must leave it there.
  root = root.DirName().DirName().DirName();
  EXPECT_EQ(StringType(FPL("C:\\")), root.value());
#endif
}

TEST(FilePathTest, BaseName) {
  // An empty path stays empty here, while DirName turns it into ".". The drive letter is dropped
  // before the last separator is sought, so "C:\" gives "\" and "C:" gives nothing.
  const UnaryCase kCases[] = {
    {FPL(""), FPL("")},
    {FPL("a"), FPL("a")},
    {FPL("a/b"), FPL("b")},
    {FPL("a/b/"), FPL("b")},
    {FPL("/a"), FPL("a")},
    {FPL("/"), FPL("/")},
    {FPL("//"), FPL("//")},
#if defined(_WIN32)
    {FPL("C:\\a\\client.json"), FPL("client.json")},
    {FPL("C:/a/client.json"), FPL("client.json")},
    {FPL("C:\\a\\b\\"), FPL("b")},
    {FPL("C:\\"), FPL("\\")},
    {FPL("C:"), FPL("")},
    {FPL("C:a"), FPL("a")},
    {FPL("\\\\server\\share"), FPL("share")},
    {FPL("\\\\"), FPL("\\\\")},
    {FPL("a\\b"), FPL("b")},
#else
    {FPL("C:\\a\\client.json"), FPL("C:\\a\\client.json")},
#endif
  };
  for (const UnaryCase& c : kCases) {
    SCOPED_TRACE(Trace(c.input));
    EXPECT_EQ(StringType(c.expected), FilePath(c.input).BaseName().value());
  }
}

TEST(FilePathTest, Append) {
  // Separators already present are kept as written: "C:/a/" plus "b" is "C:/a/b", and only an
  // inserted one is a backslash on Windows. "C:" takes no separator there, since "C:b" is relative
  // to the drive's current directory; elsewhere it is a plain name and becomes "C:/b".
  const BinaryCase kCases[] = {
    {FPL(""), FPL("b"), FPL("b")},
    {FPL("."), FPL("b"), FPL("b")},
    {FPL("a"), FPL(""), FPL("a")},
    {FPL("/"), FPL("b"), FPL("/b")},
    {FPL("/a/"), FPL("b"), FPL("/a/b")},
#if defined(_WIN32)
    {FPL("a"), FPL("b"), FPL("a\\b")},
    {FPL("C:\\a"), FPL("client.json"), FPL("C:\\a\\client.json")},
    {FPL("C:\\a\\"), FPL("b"), FPL("C:\\a\\b")},
    {FPL("C:\\a"), FPL("b\\c"), FPL("C:\\a\\b\\c")},
    {FPL("C:/a/"), FPL("b"), FPL("C:/a/b")},
    {FPL("C:\\"), FPL("b"), FPL("C:\\b")},
    {FPL("C:"), FPL("b"), FPL("C:b")},
    {FPL("\\\\server\\share"), FPL("x"), FPL("\\\\server\\share\\x")},
#else
    {FPL("a"), FPL("b"), FPL("a/b")},
    {FPL("/a"), FPL("b/c"), FPL("/a/b/c")},
    {FPL("C:"), FPL("b"), FPL("C:/b")},
#endif
  };
  for (const BinaryCase& c : kCases) {
    SCOPED_TRACE(Trace(c.path) + " + " + Trace(c.component));
    const FilePath path(c.path);
    EXPECT_EQ(StringType(c.expected), path.Append(c.component).value());
    // The overload that takes a FilePath has to agree with the one that takes a string.
    EXPECT_EQ(StringType(c.expected),
              path.Append(FilePath(c.component)).value());
  }
}

TEST(FilePathTest, NulEndsThePath) {
  // The explicit length 3 keeps the NUL and the "b"; built from the pointer alone, the string
  // would already end after "a".
  const StringType with_nul(FPL("a\0b"), 3);
  EXPECT_EQ(StringType(FPL("a")), FilePath(with_nul).value());
  // Append has to cut its argument at the NUL too, or the result would hold text that the system
  // never sees.
  EXPECT_EQ(FilePath(FPL("x")).Append(FPL("a")),
            FilePath(FPL("x")).Append(with_nul));
}

TEST(FilePathTest, IsAbsolute) {
  // On Windows a single leading separator is not enough, because "\a" still depends on the current
  // drive, and "C:a" depends on that drive's current directory.
  const BoolCase kCases[] = {
    {FPL(""), false},
    {FPL("a"), false},
    {FPL("a/b"), false},
    {FPL("."), false},
#if defined(_WIN32)
    {FPL("C:\\a"), true},
    {FPL("c:/a"), true},
    {FPL("C:\\"), true},
    {FPL("C:"), false},
    {FPL("C:a"), false},
    {FPL("\\\\server\\share"), true},
    {FPL("//server/share"), true},
    {FPL("\\a"), false},
    {FPL("/a"), false},
#else
    {FPL("/"), true},
    {FPL("/a"), true},
    {FPL("C:\\a"), false},
#endif
  };
  for (const BoolCase& c : kCases) {
    SCOPED_TRACE(Trace(c.input));
    EXPECT_EQ(c.expected, FilePath(c.input).IsAbsolute());
  }
}

TEST(FilePathTest, ReferencesParent) {
  // A component counts only if it is made up entirely of dots and whitespace and has two dots in a
  // row. So "..." and ".. " count, while ". " has too few dots and "...x" has another character.
  // The "C:.." row needs the drive letter taken off first, as "C:.." as a whole contains other
  // characters.
  const BoolCase kCases[] = {
    {FPL(".."), true},
    {FPL("../a"), true},
    {FPL("a/.."), true},
    {FPL("a/../b"), true},
    {FPL("a/.../b"), true},
    {FPL("a/.. /b"), true},
    {FPL("a/ ../b"), true},
    {FPL("a/..\t"), true},
    {FPL("/.."), true},
    {FPL(""), false},
    {FPL("."), false},
    {FPL("a/./b"), false},
    {FPL(". "), false},
    {FPL("..a"), false},
    {FPL("a.."), false},
    {FPL("a..b/c"), false},
    {FPL("a/...x/b"), false},
#if defined(_WIN32)
    {FPL("a\\..\\b"), true},
    {FPL("C:\\a\\..\\b"), true},
    {FPL("C:.."), true},
    {FPL("C:..\\a"), true},
    {FPL("\\\\server\\..\\x"), true},
    {FPL("C:\\a\\b..c"), false},
#else
    // A backslash is part of the name here.
    {FPL("a\\..\\b"), false},
    {FPL("..\\"), false},
#endif
  };
  for (const BoolCase& c : kCases) {
    SCOPED_TRACE(Trace(c.input));
    EXPECT_EQ(c.expected, FilePath(c.input).ReferencesParent());
  }
}

TEST(FilePathTest, GetComponents) {
  struct Case {
    const FilePath::CharType* input;
    std::vector<StringType> expected;
  };
  // The root is a component of its own, and a leading pair of separators stays together as one.
  // Relative paths end their walk at ".", which is not listed: "a/b/" gives only "a" and "b".
  // Doubled separators inside a path add no empty component.
  const Case kCases[] = {
    {FPL(""), {}},
    {FPL("a"), {FPL("a")}},
    {FPL("a/b/"), {FPL("a"), FPL("b")}},
    {FPL("/a/b"), {FPL("/"), FPL("a"), FPL("b")}},
#if defined(_WIN32)
    {FPL("C:\\a\\b"), {FPL("C:"), FPL("\\"), FPL("a"), FPL("b")}},
    {FPL("C:\\a\\\\b\\"), {FPL("C:"), FPL("\\"), FPL("a"), FPL("b")}},
    {FPL("C:\\"), {FPL("C:"), FPL("\\")}},
    {FPL("C:"), {FPL("C:")}},
    {FPL("C:a"), {FPL("C:"), FPL("a")}},
    {FPL("\\\\server\\share\\x"),
     {FPL("\\\\"), FPL("server"), FPL("share"), FPL("x")}},
#else
    {FPL("//a"), {FPL("//"), FPL("a")}},
#endif
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Trace(c.input));
    EXPECT_EQ(c.expected, FilePath(c.input).GetComponents());
  }
}

TEST(FilePathTest, StripTrailingSeparators) {
  // Two leading separators stay but three shrink to one. In "///" the third is removed first,
  // which then allows the second to go; in "//" nothing was removed before, so the pair is kept.
  // The same holds after a drive letter, where "C:\\\" becomes "C:\".
  const UnaryCase kCases[] = {
    {FPL(""), FPL("")},
    {FPL("a"), FPL("a")},
    {FPL("a/"), FPL("a")},
    {FPL("a///"), FPL("a")},
    {FPL("/"), FPL("/")},
    {FPL("//"), FPL("//")},
    {FPL("///"), FPL("/")},
#if defined(_WIN32)
    {FPL("C:\\a\\"), FPL("C:\\a")},
    {FPL("C:\\"), FPL("C:\\")},
    {FPL("C:\\\\\\"), FPL("C:\\")},
    {FPL("\\\\server\\"), FPL("\\\\server")},
#endif
  };
  for (const UnaryCase& c : kCases) {
    SCOPED_TRACE(Trace(c.input));
    EXPECT_EQ(StringType(c.expected),
              FilePath(c.input).StripTrailingSeparators().value());
  }
}

TEST(FilePathTest, UTF8RoundTripAndComparison) {
  // "C:\Users\Jürgen\😀.json"
  const std::string utf8 = "C:\\Users\\J\xc3\xbcrgen\\\xf0\x9f\x98\x80.json";
  const FilePath path = FilePath::FromUTF8Unsafe(utf8);
  // The text has to survive both conversions unchanged, including the two-byte ü and the four-byte
  // emoji.
  EXPECT_EQ(utf8, path.AsUTF8Unsafe());
#if defined(_WIN32)
  // In UTF-16 the ü is one unit and the emoji a surrogate pair, so this also shows that the stored
  // form is right, not just the round trip.
  EXPECT_EQ(L"C:\\Users\\J\u00fcrgen\\\U0001F600.json", path.value());
  EXPECT_EQ(L"\U0001F600.json", path.BaseName().value());
#endif

  EXPECT_TRUE(FilePath(FPL("a")) == FilePath(FPL("a")));
  EXPECT_FALSE(FilePath(FPL("a")) == FilePath(FPL("b")));
  EXPECT_TRUE(FilePath(FPL("a")) < FilePath(FPL("b")));
  EXPECT_FALSE(FilePath(FPL("b")) < FilePath(FPL("a")));
  EXPECT_TRUE(FilePath().empty());
  EXPECT_TRUE(FilePath::IsSeparator(FPL('/')));
#if defined(_WIN32)
  EXPECT_TRUE(FilePath::IsSeparator(FPL('\\')));
#else
  EXPECT_FALSE(FilePath::IsSeparator(FPL('\\')));
#endif
  // A colon ends a drive letter but never separates components, on Windows either.
  EXPECT_FALSE(FilePath::IsSeparator(FPL(':')));
}

}  // namespace
}  // namespace base
