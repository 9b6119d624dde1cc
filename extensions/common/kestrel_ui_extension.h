#ifndef EXTENSIONS_COMMON_KESTREL_UI_EXTENSION_H_
#define EXTENSIONS_COMMON_KESTREL_UI_EXTENSION_H_

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "didive/common/kestrel_constants.h"
#include "extensions/common/hashed_extension_id.h"

// The browser's built-in UI extension: the one extension the engine trusts
// by its id, its hashed id, its origin and its page prefixes.
namespace extensions {

namespace internal {

// A constant text of N - 1 characters and its terminating zero.
template <size_t N>
struct ConstantText {
  char chars[N];
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

template <size_t A, size_t B>
constexpr ConstantText<A + B - 1> JoinText(const char (&a)[A],
                                           const char (&b)[B]) {
  ConstantText<A + B - 1> out{};
  for (size_t i = 0; i + 1 < A; ++i)
    out.chars[i] = a[i];
  for (size_t i = 0; i < B; ++i)
    out.chars[A - 1 + i] = b[i];
  return out;
}

inline constexpr auto kUiOriginText =
    JoinText("didive-extension://", kestrel::kUiExtensionId);
inline constexpr auto kUiMainPanelText =
    JoinText(kUiOriginText.chars, "/ui-main-panel/");
inline constexpr auto kUiMainTabText =
    JoinText(kUiOriginText.chars, "/ui-main-tab/");
inline constexpr auto kUiOptionsText =
    JoinText(kUiOriginText.chars, "/ui-options/index.html");

}  // namespace internal

inline constexpr std::string_view kUiExtensionId = kestrel::kUiExtensionId;
inline constexpr std::string_view kUiExtensionHashedId =
    kestrel::kUiExtensionHashedId;
// "didive-extension://" and the id, without a trailing slash.
inline constexpr std::string_view kUiExtensionOrigin =
    internal::kUiOriginText.view();
// The UI extension's pages that always show at 100 per cent.
inline constexpr std::string_view kUiMainPanelPrefix =
    internal::kUiMainPanelText.view();
inline constexpr std::string_view kUiMainTabPrefix =
    internal::kUiMainTabText.view();
inline constexpr std::string_view kUiOptionsPrefix =
    internal::kUiOptionsText.view();

static_assert(kUiExtensionId.size() == 32);
static_assert(kUiExtensionHashedId.size() == 40);
static_assert(kUiExtensionOrigin.size() == 51);
static_assert(kUiMainPanelPrefix.size() == 66);
static_assert(kUiMainTabPrefix.size() == 64);
static_assert(kUiOptionsPrefix.size() == 73);

// Exact, case-sensitive comparisons with the UI extension's forms.
inline bool IsUiExtensionId(std::string_view id) {
  return id == kUiExtensionId;
}
inline bool IsUiExtensionHashedId(const HashedExtensionId& hashed_id) {
  return hashed_id.value() == kUiExtensionHashedId;
}

// True when `url` (a URL's full text) begins with the UI extension's origin.
inline bool StartsWithUiExtensionOrigin(std::string_view url) {
  return url.starts_with(kUiExtensionOrigin);
}

// True when `url` (a URL's full text) begins with one of the UI extension's
// three page prefixes.
inline bool IsUiExtensionFixedZoomPage(std::string_view url) {
  return url.starts_with(kUiMainPanelPrefix) ||
         url.starts_with(kUiMainTabPrefix) || url.starts_with(kUiOptionsPrefix);
}

// True for the UI extension's hashed id, and for the hashed ids listed with
// the `allowlisted-extension-id` switch. The switch is read once per
// process, on the first call; later calls neither read nor hash anything.
bool AllowlistHasUiExtension(const HashedExtensionId& hashed_id);

// The hashed ids of a value of `allowlisted-extension-id`: a comma-separated
// list of extension ids, each trimmed of white space, empty parts dropped.
std::set<std::string, std::less<>> ParseAllowlistedExtensionIds(
    std::string_view value);

// Replaces the ids of the switch while it lives, on the test's thread.
class ScopedAllowlistedExtensionIdsForTest {
 public:
  explicit ScopedAllowlistedExtensionIdsForTest(std::string_view value);
  ScopedAllowlistedExtensionIdsForTest(
      const ScopedAllowlistedExtensionIdsForTest&) = delete;
  ScopedAllowlistedExtensionIdsForTest& operator=(
      const ScopedAllowlistedExtensionIdsForTest&) = delete;
  ~ScopedAllowlistedExtensionIdsForTest();

 private:
  std::set<std::string, std::less<>> ids_;
  const std::set<std::string, std::less<>>* previous_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_KESTREL_UI_EXTENSION_H_
