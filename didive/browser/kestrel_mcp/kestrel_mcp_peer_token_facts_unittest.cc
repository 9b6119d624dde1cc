/*
 * Runs PeerTokenMatches over a table of small departures from one accepted pair of tokens. Each
 * row starts from two fresh, identical Desktop() values and edits one or both before the call, so
 * a refusal can be traced to that edit alone. The facts are built by hand, so no real access token
 * is read.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_peer_token_facts.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

// A user SID S-1-5-21-1-2-3-N, as bytes; `high` picks N.
std::vector<uint8_t> Sid(uint8_t high) {
  // The last four bytes hold N in little-endian order: `high` 3 gives 0x03e8, or 1000, and 4 gives
  // 0x04e8, or 1256. Changing `high` therefore yields another user under the same prefix.
  return {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0,    0,    1, 0,
          0, 0, 2, 0, 0, 0, 3, 0, 0,  0, 0xe8, high, 0, 0};
}
// A logon SID S-1-5-5-0-N, as bytes; `high` picks N.
std::vector<uint8_t> LogonSid(uint8_t high) {
  // N is little-endian here too: `high` 4 gives 0x04d2, or 1234, and 5 gives 0x05d2, or 1490.
  return {1, 3, 0, 0, 0, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0xd2, high, 0, 0};
}

// A medium-integrity desktop process.
TokenFacts Desktop() {
  // Every fact is filled in and passes, because the table relies on this value matching itself; a
  // fact left absent here would make the accepted rows fail.
  TokenFacts facts;
  facts.user_sid = Sid(3);
  facts.logon_sid = LogonSid(4);
  facts.session_id = 1;
  facts.integrity_level = 0x2000;
  facts.is_app_container = false;
  facts.is_restricted = false;
  facts.authentication_id = TokenLuid{0x3e7aa, 0};
  return facts;
}

TEST(PeerTokenMatchesTest, EveryRejection) {
  // `change` receives both sides by reference, so a row can alter our facts, the peer's, or both.
  // The two "not asked" rows expect acceptance, which pins down that the AppContainer and
  // restriction checks look at the peer only.
  struct Case {
    std::string name;
    std::function<void(TokenFacts& own, TokenFacts& peer)> change;
    bool accepted;
  } cases[] = {
      {"identical", [](TokenFacts&, TokenFacts&) {}, true},
      {"other user", [](TokenFacts&, TokenFacts& p) { p.user_sid = Sid(4); },
       false},
      {"peer user unreadable",
       [](TokenFacts&, TokenFacts& p) { p.user_sid.reset(); }, false},
      {"own user unreadable",
       [](TokenFacts& o, TokenFacts&) { o.user_sid.reset(); }, false},
      {"other logon session SID",
       [](TokenFacts&, TokenFacts& p) { p.logon_sid = LogonSid(5); }, false},
      {"peer without logon SID",
       [](TokenFacts&, TokenFacts& p) { p.logon_sid.reset(); }, false},
      {"own without logon SID",
       [](TokenFacts& o, TokenFacts&) { o.logon_sid.reset(); }, false},
      {"other Windows session",
       [](TokenFacts&, TokenFacts& p) { p.session_id = 2; }, false},
      {"peer session unreadable",
       [](TokenFacts&, TokenFacts& p) { p.session_id.reset(); }, false},
      {"browser elevated, companion medium",
       [](TokenFacts&, TokenFacts& p) { p.integrity_level = 0x3000; }, false},
      {"browser medium, companion elevated",
       [](TokenFacts& o, TokenFacts&) { o.integrity_level = 0x3000; }, false},
      {"both elevated",
       [](TokenFacts& o, TokenFacts& p) {
         // Equal levels above medium pass: 0x2000 is a floor, not the one allowed value.
         o.integrity_level = p.integrity_level = 0x3000;
       },
       true},
      {"both low",
       [](TokenFacts& o, TokenFacts& p) {
         o.integrity_level = p.integrity_level = 0x1000;
       },
       false},
      {"both just below medium",
       [](TokenFacts& o, TokenFacts& p) {
         // One below the floor, so an off-by-one in the comparison would show up here.
         o.integrity_level = p.integrity_level = 0x1fff;
       },
       false},
      {"peer integrity unreadable",
       [](TokenFacts&, TokenFacts& p) { p.integrity_level.reset(); }, false},
      {"own integrity unreadable",
       [](TokenFacts& o, TokenFacts&) { o.integrity_level.reset(); }, false},
      {"peer in an AppContainer",
       [](TokenFacts&, TokenFacts& p) { p.is_app_container = true; }, false},
      {"peer AppContainer state unreadable",
       [](TokenFacts&, TokenFacts& p) { p.is_app_container.reset(); }, false},
      {"own AppContainer state is not asked",
       [](TokenFacts& o, TokenFacts&) { o.is_app_container.reset(); }, true},
      {"peer restricted",
       [](TokenFacts&, TokenFacts& p) { p.is_restricted = true; }, false},
      {"own restriction is not asked",
       [](TokenFacts& o, TokenFacts&) { o.is_restricted = true; }, true},
      {"other logon session, low half",
       [](TokenFacts&, TokenFacts& p) {
         p.authentication_id = TokenLuid{0x3e7ab, 0};
       },
       false},
      {"other logon session, high half",
       [](TokenFacts&, TokenFacts& p) {
         // The low half is unchanged, so this row fails if only low_part is compared.
         p.authentication_id = TokenLuid{0x3e7aa, 1};
       },
       false},
      {"peer statistics unreadable",
       [](TokenFacts&, TokenFacts& p) { p.authentication_id.reset(); }, false},
      {"own statistics unreadable",
       [](TokenFacts& o, TokenFacts&) { o.authentication_id.reset(); }, false},
  };
  for (Case& c : cases) {
    TokenFacts own = Desktop();
    TokenFacts peer = Desktop();
    // The facts are rebuilt for each row, which keeps one row's edit from leaking into the next.
    c.change(own, peer);
    EXPECT_EQ(c.accepted, PeerTokenMatches(own, peer)) << c.name;
  }
}

}  // namespace
}  // namespace kestrel_mcp
