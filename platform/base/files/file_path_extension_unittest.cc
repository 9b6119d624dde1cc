/*
 * Checks which part of a path counts as its last extension, and that matching needs the whole
 * extension but ignores ASCII case.
 */
#include "base/files/file_path_extension.h"

#include "gtest/gtest.h"

namespace base {
namespace {

#define FPL(x) FILE_PATH_LITERAL(x)

TEST(FilePathExtensionTest, FinalExtension) {
  // The rows include dots that do not start a normal extension: one in a directory name, one that
  // ends the name and yields ".", and those of "." and "..", which yield nothing.
  struct Case {
    const FilePath::CharType* path;
    const FilePath::CharType* extension;
  } cases[] = {
      {FPL("/m/model.litertlm"), FPL(".litertlm")},
      {FPL("/m/model.task.litertlm"), FPL(".litertlm")},
      {FPL("model.litertlm/"), FPL(".litertlm")},
      {FPL("/m/.litertlm"), FPL(".litertlm")},
      {FPL("/m.d/model"), FPL("")},
      {FPL("/m/model."), FPL(".")},
      {FPL("/m/.."), FPL("")},
      {FPL("."), FPL("")},
      {FPL(""), FPL("")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FinalExtension(FilePath(c.path)), c.extension);
  }
}

TEST(FilePathExtensionTest, MatchesIgnoringAsciiCase) {
  EXPECT_TRUE(
      MatchesFinalExtension(FilePath(FPL("a.litertlm")), FPL(".litertlm")));
  EXPECT_TRUE(
      MatchesFinalExtension(FilePath(FPL("a.LiteRtLm")), FPL(".litertlm")));
  // Only the last extension counts, here ".bak".
  EXPECT_FALSE(
      MatchesFinalExtension(FilePath(FPL("a.litertlm.bak")), FPL(".litertlm")));
  // Without a dot the extension is empty, even though the name ends in the right letters.
  EXPECT_FALSE(
      MatchesFinalExtension(FilePath(FPL("a_litertlm")), FPL(".litertlm")));
  // ".litert" is a mere prefix of the wanted extension and fails on its length.
  EXPECT_FALSE(
      MatchesFinalExtension(FilePath(FPL("a.litert")), FPL(".litertlm")));
  EXPECT_FALSE(MatchesFinalExtension(FilePath(FPL("")), FPL(".litertlm")));
}

}  // namespace
}  // namespace base
