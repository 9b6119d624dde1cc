/*
 * Checks weight-cache naming on plain strings, then path selection and stale-file removal on real
 * files. The file tests share a fixture that gives each test its own temporary folder and resets
 * the process-wide off flag afterwards. Modification times are set explicitly, so the expected
 * cache names can be written out in full.
 */
#include "services/on_device_model/public/cpp/model_assets.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "base/test/scoped_command_line.h"
#include "gtest/gtest.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace on_device_model {
namespace {

using StringType = base::FilePath::StringType;

StringType Native(const std::string& ascii) {
  return StringType(ascii.begin(), ascii.end());
}

TEST(ModelAssetsTest, CacheNames) {
  EXPECT_EQ(WeightCacheFileName(Native("gemma.litertlm"), 1700000000123, 4096),
            Native("gemma.litertlm.xnnpack_cache_1700000000123_4096"));
  EXPECT_EQ(WeightCacheFileName(Native("m"), 0, 0),
            Native("m.xnnpack_cache_0_0"));

  // The stale cases share the model's full prefix and differ from the current name. The bare
  // prefix with nothing after it counts as stale too, since the digits are not parsed. Matching is
  // case-sensitive.
  const StringType model = Native("gemma.litertlm");
  const StringType cache = Native("gemma.litertlm.xnnpack_cache_5_6");
  struct Case {
    const char* name;
    bool stale;
  } cases[] = {
      {"gemma.litertlm.xnnpack_cache_1_2", true},
      {"gemma.litertlm.xnnpack_cache_", true},
      {"gemma.litertlm.xnnpack_cache_5_6", false},  // The new cache.
      {"gemma.litertlm", false},                    // The model itself.
      {"gemma.litertlm.xnnpack_cache", false},
      {"other.litertlm.xnnpack_cache_1_2", false},  // Another model's.
      {"gemma.litertlm2.xnnpack_cache_1_2", false},
      {"GEMMA.litertlm.xnnpack_cache_1_2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsStaleWeightCacheName(Native(c.name), model, cache), c.stale);
  }
}

// Holds a temporary folder with helpers that take names relative to it.
class ModelAssetsFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The fixture's address keeps the folder name distinct from that of any other fixture alive in
    // the same process.
    dir_ = std::filesystem::temp_directory_path() /
           ("kestrel_model_assets_" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The flag belongs to the process, not the fixture; left set, it would make later tests get
    // empty cache paths.
    internal::ResetWeightCacheDisabledForTesting();
    // The error_code overload reports a failed removal instead of throwing, so leftovers do not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  base::FilePath Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // caller changes the file's time. An existing file is replaced.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return Path(name);
  }

  base::FilePath Path(const std::string& name) const {
    return base::FilePath(base::FilePath::StringType((dir_ / name).native()));
  }

  bool Exists(const std::string& name) const {
    return std::filesystem::exists(dir_ / name);
  }

  // Sets the file's modification time, in milliseconds since 1970.
  static void SetModified(const base::FilePath& path, int64_t ms) {
#if defined(_WIN32)
    HANDLE file = ::CreateFileW(path.value().c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A fatal assertion returns from this helper only, which is why the helper must return void;
    // the calling test goes on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ULARGE_INTEGER value;
    // Windows counts 100-ns steps from 1601, so a millisecond is 10000 steps and the constant
    // moves the start from 1970 to 1601.
    value.QuadPart = static_cast<uint64_t>(ms) * 10000 + 116444736000000000ULL;
    FILETIME time = {value.LowPart, value.HighPart};
    EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
    ::CloseHandle(file);
#else
    timespec times[2];
    // Access and modification time get the same value: 1700000000123 ms becomes 1700000000 s and
    // 123000000 ns.
    times[0].tv_sec = times[1].tv_sec = ms / 1000;
    times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.value().c_str(), times, 0), 0);
#endif
  }

  std::filesystem::path dir_;
};

// Follows one model through a first load, a repeated load and a replacement, with unrelated files
// alongside that must survive.
TEST_F(ModelAssetsFilesTest, NamesTheCacheAndRemovesStaleOnes) {
  base::FilePath model = Write("grammar.litertlm", "12345");
  SetModified(model, 1700000000123);
  Write("grammar.litertlm.xnnpack_cache_1600000000000_5", "old");
  Write("other.litertlm", "x");
  Write("other.litertlm.xnnpack_cache_1_1", "other's");
  Write("notes.txt", "keep");
  // The name looks like a stale cache, but only plain files are listed, so the folder must stay.
  std::filesystem::create_directories(dir_ /
                                      "grammar.litertlm.xnnpack_cache_9_9");

  base::FilePath cache = WeightCachePathFor(model);
  // The final 5 is the size of "12345" in bytes.
  EXPECT_EQ(cache, Path("grammar.litertlm.xnnpack_cache_1700000000123_5"));
  EXPECT_FALSE(Exists("grammar.litertlm.xnnpack_cache_1600000000000_5"));
  EXPECT_TRUE(Exists("other.litertlm.xnnpack_cache_1_1"));
  EXPECT_TRUE(Exists("notes.txt"));
  EXPECT_TRUE(Exists("grammar.litertlm.xnnpack_cache_9_9"));  // A folder.

  // The engine opens the cache; the next load keeps it.
  Write("grammar.litertlm.xnnpack_cache_1700000000123_5", "cache");
  ModelAssetPaths paths;
  paths.weights = model;
  ChooseWeightCachePath(&paths);
  EXPECT_EQ(paths.weight_cache, cache);
  EXPECT_TRUE(Exists("grammar.litertlm.xnnpack_cache_1700000000123_5"));

  // A newer model of the same name gets a new cache; the old one goes.
  model = Write("grammar.litertlm", "1234567");
  // Both parts of the name change here: the time, and the size from 5 to 7 bytes.
  SetModified(model, 1700000009999);
  EXPECT_EQ(WeightCachePathFor(model),
            Path("grammar.litertlm.xnnpack_cache_1700000009999_7"));
  EXPECT_FALSE(Exists("grammar.litertlm.xnnpack_cache_1700000000123_5"));
  EXPECT_TRUE(Exists("other.litertlm.xnnpack_cache_1_1"));

  // Paths already chosen stay.
  ModelAssetPaths chosen;
  chosen.weights = model;
  chosen.weight_cache = Path("elsewhere");
  // "elsewhere" does not exist, which shows that a preset path is kept without being checked.
  ChooseWeightCachePath(&chosen);
  EXPECT_EQ(chosen.weight_cache, Path("elsewhere"));
}

// With no model file there is no current name to compare with, so even a file that looks like an
// old cache is left alone.
TEST_F(ModelAssetsFilesTest, NoCacheWithoutModelFile) {
  EXPECT_TRUE(WeightCachePathFor(base::FilePath()).empty());
  Write("missing.litertlm.xnnpack_cache_1_1", "old");
  EXPECT_TRUE(WeightCachePathFor(Path("missing.litertlm")).empty());
  EXPECT_TRUE(Exists("missing.litertlm.xnnpack_cache_1_1"));
}

TEST_F(ModelAssetsFilesTest, TurnedOffBySwitchOrFlag) {
  base::FilePath model = Write("grammar.litertlm", "12345");
  Write("grammar.litertlm.xnnpack_cache_1_1", "old");
  {
    // The switch applies only inside this block, so the check after it sees caching on again.
    base::test::ScopedCommandLine command_line(
        {"kestrel-local-ai-disable-weight-cache"});
    EXPECT_TRUE(WeightCacheOffForProcess());
    EXPECT_TRUE(WeightCachePathFor(model).empty());
  }
  EXPECT_TRUE(Exists("grammar.litertlm.xnnpack_cache_1_1"));
  EXPECT_FALSE(WeightCacheOffForProcess());

  // Comes last because nothing in the test body clears the flag; TearDown does.
  SetWeightCacheDisabled();
  EXPECT_TRUE(IsWeightCacheDisabled());
  EXPECT_TRUE(WeightCachePathFor(model).empty());
  // Turning the cache off stops its use but does not delete existing files.
  EXPECT_TRUE(Exists("grammar.litertlm.xnnpack_cache_1_1"));
}

}  // namespace
}  // namespace on_device_model
