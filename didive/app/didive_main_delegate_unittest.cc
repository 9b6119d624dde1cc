/*
 * Checks the isolation name and the crash key that depends on it, without a real token. A fake
 * reader hands SetIsolationCrashKey a chosen list of names, and a recorder set up beforehand shows
 * what was written. The last test runs the same step with no recorder.
 */
#include "didive/app/didive_main_delegate.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/test/scoped_crash_key_recorder.h"
#include "gtest/gtest.h"

namespace {

class FakeTokenAttributeReader : public TokenAttributeReader {
 public:
  explicit FakeTokenAttributeReader(
      std::optional<std::vector<std::wstring>> names)
      : names_(std::move(names)) {}

  std::optional<std::vector<std::wstring>> GetSecurityAttributeNames()
      const override {
    return names_;
  }

 private:
  const std::optional<std::vector<std::wstring>> names_;
};

TEST(AppIsolationNameTest, PrimaryInstall) {
  const std::wstring name = AppIsolationName();
  // 10 characters before the suffix and 12 in it make 22. The cases below spell out this same
  // literal.
  EXPECT_EQ(L"KestrelApp://ISOLATION", name);
  EXPECT_EQ(22u, name.size());
}

TEST(IsolationCrashKeyTest, SetOnlyWhenTheTokenCarriesTheAttribute) {
  struct Case {
    std::optional<std::vector<std::wstring>> names;
    bool isolated;
  };
  // nullopt stands for a token that could not be read, the empty vector for one that was read and
  // has no attributes; both leave the key unset.
  const Case kCases[] = {
      {std::nullopt, false},
      {std::vector<std::wstring>{}, false},
      {std::vector<std::wstring>{L"WIN://SYSAPPID"}, false},
      {std::vector<std::wstring>{L"KestrelApp://ISOLATION"}, true},
      {std::vector<std::wstring>{L"WIN://SYSAPPID", L"KestrelApp://ISOLATION"},
       true},
      // The name is compared whole and as written.
      {std::vector<std::wstring>{
           L"KestrelApp://ISOLATIO", L"KestrelApp://ISOLATION2",
           L"kestrelapp://isolation", L"KestrelAppCanary://ISOLATION",
           L" KestrelApp://ISOLATION"},
       false},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(i);
    // Made before the call and anew for each case, so that a case looks only at its own recorder.
    base::test::ScopedCrashKeyRecorder crash_keys;
    SetIsolationCrashKey(FakeTokenAttributeReader(kCases[i].names));
    if (kCases[i].isolated) {
      EXPECT_EQ("yes", crash_keys.GetValue("is-isolated"));
    } else {
      EXPECT_EQ(std::nullopt, crash_keys.GetValue("is-isolated"));
    }
  }
}

TEST(IsolationCrashKeyTest, NoCrashReporterNoKey) {
  // Nothing installed: the key cannot be allocated and nothing breaks.
  SetIsolationCrashKey(FakeTokenAttributeReader(
      std::vector<std::wstring>{L"KestrelApp://ISOLATION"}));
}

}  // namespace
