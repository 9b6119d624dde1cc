/*
 * Answers whether a hashed extension id is allowlisted. The built-in UI extension's hash passes at
 * once; other hashes are looked up in a set parsed from a command-line switch, built once and kept
 * for the life of the process. A test can put its own set in front of that one through a single
 * atomic pointer.
 */
#include "extensions/common/kestrel_ui_extension.h"

#include <atomic>

#include "base/command_line.h"

namespace extensions {

namespace {

constexpr char kAllowlistedExtensionIdSwitch[] = "allowlisted-extension-id";

using IdSet = std::set<std::string, std::less<>>;

// Null unless a scoped override is alive. It does not own its target, which is a member of the
// scoped object that installed it.
std::atomic<const IdSet*> g_allowlist_for_test{nullptr};

bool IsAsciiWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// The first call fixes the result: if the command line is not initialised by then, the set stays
// empty for good.
const IdSet& SwitchAllowlist() {
  // Function-local statics are initialised once, thread-safely.
  static const IdSet* const from_switch =
      new IdSet(ParseAllowlistedExtensionIds(
          base::CommandLine::InitializedForCurrentProcess()
              ? base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
                    kAllowlistedExtensionIdSwitch)
              : std::string()));
  return *from_switch;
}

}  // namespace

bool AllowlistHasUiExtension(const HashedExtensionId& hashed_id) {
  if (IsUiExtensionHashedId(hashed_id))
    return true;
  if (hashed_id.value().empty())
    return false;
  const IdSet* ids = g_allowlist_for_test.load(std::memory_order_acquire);
  if (!ids)
    ids = &SwitchAllowlist();
  return ids->find(hashed_id.value()) != ids->end();
}

std::set<std::string, std::less<>> ParseAllowlistedExtensionIds(
    std::string_view value) {
  IdSet ids;
  while (true) {
    size_t comma = value.find(',');
    // With no comma left, `comma` is npos and substr takes the whole rest. "x, ,y" gives "x", " "
    // and "y", and the middle part trims away to nothing.
    std::string_view part = value.substr(0, comma);
    while (!part.empty() && IsAsciiWhitespace(part.front()))
      part.remove_prefix(1);
    while (!part.empty() && IsAsciiWhitespace(part.back()))
      part.remove_suffix(1);
    if (!part.empty()) {
      HashedExtensionId hashed(part);
      if (!hashed.value().empty())
        ids.insert(hashed.value());
    }
    if (comma == std::string_view::npos)
      break;
    value.remove_prefix(comma + 1);
  }
  return ids;
}

// `ids_` is declared before `previous_`, so the set is filled before its address is published.
ScopedAllowlistedExtensionIdsForTest::ScopedAllowlistedExtensionIdsForTest(
    std::string_view value)
    : ids_(ParseAllowlistedExtensionIds(value)),
      previous_(g_allowlist_for_test.exchange(&ids_)) {}

// Puts back the pointer found at construction, so nested overrides must end in reverse order.
ScopedAllowlistedExtensionIdsForTest::~ScopedAllowlistedExtensionIdsForTest() {
  g_allowlist_for_test.store(previous_);
}

}  // namespace extensions
