/*
 * Tests process locks at two levels. ProcessLockTest builds locks from URLs, configurations and
 * ids and checks their equality, state and text. JailCheckTest puts such locks on render process
 * hosts and asks the security policy what those processes may commit or access. The helper
 * SiteLock() takes the partition configuration and the partition id separately, so a test can vary
 * one and keep the other.
 */
#include "content/browser/process_lock.h"

#include <string>
#include <vector>

#include "content/browser/child_process_security_policy_impl.h"
#include "content/browser/isolation_context.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/url_info.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"
#include "url/origin.h"

namespace content {
namespace {

// client_ is declared first, so it exists before the context is made and until after the context
// is gone.
class ProcessLockTest : public testing::Test {
 protected:
  // The lock of `url` in the partition of `config`, within `kestrel_id`,
  // with `isolation`.
  ProcessLock SiteLock(const std::string& url,
                       const StoragePartitionConfig& config,
                       const std::string& kestrel_id,
                       const WebExposedIsolationInfo& isolation =
                           WebExposedIsolationInfo::CreateNonIsolated()) {
    UrlInfo url_info{GURL(url)};
    // Must be set before the lock is made, since FromUrlInfo() stops without a configuration.
    url_info.storage_partition_config = config;
    url_info.web_exposed_isolation_info = isolation;
    // The id reaches both the isolation context and the lock, while config may belong to another
    // id, as in the equality cases.
    return ProcessLock::FromUrlInfo(IsolationContext(&context_, kestrel_id),
                                    url_info, kestrel_id);
  }

  // An id such as "p" yields a configuration of its own, shown as partition='p/' in the text form;
  // the empty id shows no partition.
  StoragePartitionConfig Default(const std::string& kestrel_id) {
    return StoragePartitionConfig::CreateDefault(&context_, kestrel_id);
  }

  TestContentBrowserClient client_;
  TestBrowserContext context_;
};

// Each pair differs in a chosen input, so a failing case points to the part of the comparison
// behind it.
TEST_F(ProcessLockTest, EqualityLeavesThePartitionIdToTheConfiguration) {
  const url::Origin a = url::Origin::Create(GURL("https://a.test/"));
  // This id is part of the isolation info and not the lock's own partition id; unlike that one, it
  // does keep locks apart.
  const auto isolated = [&](const std::string& id) {
    return WebExposedIsolationInfo::CreateIsolated(a, id);
  };
  struct Case {
    const char* name;
    ProcessLock first;
    ProcessLock second;
    bool equal;
  };
  // The first case has the ids "p" and "" over one configuration and is equal. The second has
  // equal ids over the configurations of "p" and "q" and is not.
  const std::vector<Case> cases = {
      {"only the id differs", SiteLock("https://a.test/", Default("p"), "p"),
       SiteLock("https://a.test/", Default("p"), ""), true},
      {"only the configuration differs",
       SiteLock("https://a.test/", Default("p"), ""),
       SiteLock("https://a.test/", Default("q"), ""), false},
      {"the configuration and the id differ",
       SiteLock("https://a.test/", Default("p"), "p"),
       SiteLock("https://a.test/", Default(""), ""), false},
      {"the site differs", SiteLock("https://a.test/", Default("p"), "p"),
       SiteLock("https://b.test/", Default("p"), "p"), false},
      {"the isolation id differs",
       SiteLock("https://a.test/", Default("p"), "p", isolated("p")),
       SiteLock("https://a.test/", Default("p"), "p", isolated("q")), false},
      {"isolated against not isolated",
       SiteLock("https://a.test/", Default("p"), "p", isolated("p")),
       SiteLock("https://a.test/", Default("p"), "p"), false},
      {"same isolation, other lock ids",
       SiteLock("https://a.test/", Default("p"), "p", isolated("p")),
       SiteLock("https://a.test/", Default("p"), "", isolated("p")), true},
      {"allow-any-site, only the id differs",
       ProcessLock::CreateAllowAnySite(
           Default("p"), WebExposedIsolationInfo::CreateNonIsolated(), "p",
           false, false),
       ProcessLock::CreateAllowAnySite(
           Default("p"), WebExposedIsolationInfo::CreateNonIsolated(), "",
           false, false),
       true},
      {"allow-any-site, the configuration differs",
       ProcessLock::CreateAllowAnySite(
           Default("p"), WebExposedIsolationInfo::CreateNonIsolated(), "p",
           false, false),
       ProcessLock::CreateAllowAnySite(
           Default("q"), WebExposedIsolationInfo::CreateNonIsolated(), "p",
           false, false),
       false},
      {"allow-any-site against a site",
       ProcessLock::CreateAllowAnySite(
           Default("p"), WebExposedIsolationInfo::CreateNonIsolated(), "p",
           false, false),
       SiteLock("https://a.test/", Default("p"), "p"), false},
      {"invalid against invalid", ProcessLock(), ProcessLock(), true},
      {"invalid against a site", ProcessLock(),
       SiteLock("https://a.test/", Default(""), ""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.equal, c.first == c.second);
    // Asked both ways because equality must be symmetric, also where one side is invalid and the
    // other is not.
    EXPECT_EQ(c.equal, c.second == c.first);
  }
}

TEST_F(ProcessLockTest, LocksCarryTheirIdAndState) {
  const ProcessLock site = SiteLock("https://www.a.test/", Default("p"), "p");
  EXPECT_TRUE(site.is_locked_to_site());
  EXPECT_FALSE(site.allows_any_site());
  EXPECT_EQ(GURL("https://a.test/"), site.lock_url());
  EXPECT_EQ("p", site.kestrel_id());

  const ProcessLock any = ProcessLock::CreateAllowAnySite(
      Default("p"), WebExposedIsolationInfo::CreateNonIsolated(), "p",
      /*is_guest=*/false, /*is_fenced=*/false);
  EXPECT_TRUE(any.allows_any_site());
  EXPECT_FALSE(any.is_locked_to_site());
  EXPECT_EQ("p", any.kestrel_id());
  EXPECT_EQ(Default("p"), any.GetStoragePartitionConfig());
  // There is a SiteInfo, only without a site, which is what separates this lock from an invalid
  // one.
  EXPECT_TRUE(any.site_info().site_url().is_empty());

  // An invalid lock is in neither of the other two states. kestrel_id() may still be called on it,
  // while site_info() may not.
  const ProcessLock invalid;
  EXPECT_TRUE(invalid.is_invalid());
  EXPECT_FALSE(invalid.is_locked_to_site());
  EXPECT_FALSE(invalid.allows_any_site());
  EXPECT_EQ("", invalid.kestrel_id());
}

// Compares whole strings, so the order in which ToString() writes the parts matters as well:
// flags, then isolation, then the partition.
TEST_F(ProcessLockTest, TextForm) {
  const url::Origin a = url::Origin::Create(GURL("https://a.test/"));
  EXPECT_EQ("Invalid ProcessLock", ProcessLock().ToString());
  EXPECT_EQ("{ https://a.test/ }",
            SiteLock("https://a.test/", Default(""), "").ToString());
  // The "p" in the text comes from the configuration; neither the lock's id nor the isolation's id
  // is printed.
  EXPECT_EQ(
      "{ https://a.test/ cross-origin-isolated coi-origin='https://a.test' "
      "partition='p/' }",
      SiteLock("https://a.test/", Default("p"), "p",
               WebExposedIsolationInfo::CreateIsolated(a, "p"))
          .ToString());
  EXPECT_EQ("{ allow-any-site guest partition='g/t' in-memory }",
            ProcessLock::CreateAllowAnySite(
                StoragePartitionConfig::Create("g", "t", true),
                WebExposedIsolationInfo::CreateNonIsolated(), "", true, false)
                .ToString());
}

// Each death test starts a child process, which takes seconds under Wine;
// the check is the same code on every platform.
#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST_F(ProcessLockTest, FromUrlInfoWithoutAConfigurationStops) {
  // The threadsafe style runs the test program anew for the child instead of continuing from a
  // bare fork, so threads already running here can't disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is the condition of the failed CHECK, so a death for another reason fails the
  // test. The parentheses are escaped because it is a regular expression.
  EXPECT_DEATH(ProcessLock::FromUrlInfo(IsolationContext(&context_, "p"),
                                        UrlInfo(GURL("https://a.test/")), "p"),
               "url_info.storage_partition_config.has_value\\(\\)");
}
#endif

// The jail check of a process locked to a site.
class JailCheckTest : public ProcessLockTest {
 protected:
  // A process of the default partition of `kestrel_id`, locked as given.
  int LockedProcess(const std::string& kestrel_id, const ProcessLock& lock) {
    // The host gets the partition of the id, and the lock comes from the caller, who has to pass
    // one that matches.
    hosts_.push_back(std::make_unique<RenderProcessHostImpl>(
        &context_, static_cast<StoragePartitionImpl*>(
                       context_.GetDefaultStoragePartitionForId(kestrel_id))));
    // The policy is asked by this number; the host itself stays in hosts_ so that the process
    // lives on after the return.
    const int id = hosts_.back()->GetID();
    policy()->LockProcess(IsolationContext(&context_, kestrel_id), id,
                          /*is_process_used=*/true, lock);
    return id;
  }

  ChildProcessSecurityPolicyImpl* policy() {
    return ChildProcessSecurityPolicyImpl::GetInstance();
  }

  // Being in the derived fixture, the hosts are destroyed before the base's context_, which they
  // were given a pointer to.
  std::vector<std::unique_ptr<RenderProcessHostImpl>> hosts_;
};

// Runs under the empty id and under "p", since the answers must not depend on the partition as
// long as process and lock agree on it.
TEST_F(JailCheckTest, SiteLockedProcessesReachOnlyTheirSite) {
  for (const std::string id : {"", "p"}) {
    SCOPED_TRACE("id '" + id + "'");
    const int process =
        LockedProcess(id, SiteLock("https://a.test/", Default(id), id));
    EXPECT_TRUE(policy()->CanCommitURL(process, GURL("https://x.a.test/y")));
    EXPECT_TRUE(policy()->CanAccessDataForOrigin(
        process, url::Origin::Create(GURL("https://a.test/"))));
    EXPECT_FALSE(policy()->CanCommitURL(process, GURL("https://b.test/")));
    EXPECT_FALSE(policy()->CanAccessDataForOrigin(
        process, url::Origin::Create(GURL("https://b.test/"))));
  }
}

// Covers a process that allows any site, one that was never locked, and a number without a
// process.
TEST_F(JailCheckTest, OtherProcesses) {
  const int any = LockedProcess(
      "p", ProcessLock::CreateAllowAnySite(
               Default("p"), WebExposedIsolationInfo::CreateNonIsolated(), "p",
               false, false));
  EXPECT_TRUE(policy()->CanCommitURL(any, GURL("https://b.test/")));

  // This host has no partition and is not passed to LockProcess(), so no site binds it and b.test
  // may commit.
  hosts_.push_back(std::make_unique<RenderProcessHostImpl>(&context_, nullptr));
  EXPECT_TRUE(
      policy()->CanCommitURL(hosts_.back()->GetID(), GURL("https://b.test/")));

  // Far from the numbers of the two hosts made here. Without a process behind it the answer is no,
  // unlike for the unlocked host above.
  const int unknown = hosts_.back()->GetID() + 1000;
  EXPECT_FALSE(policy()->CanCommitURL(unknown, GURL("https://b.test/")));
}

// Checks which partition id the policy uses to compute the lock a URL would need: the id of the
// process's own lock, or the empty one without a lock. The test context records the id of each
// extension request, which makes that choice visible.
TEST_F(JailCheckTest, CheckProcessLockForUrlComputesWithTheLocksId) {
  // An extension URL, because computing its lock asks the context about the extension, and the
  // test reads those requests.
  const GURL extension("didive-extension://abcdefghijklmnop/page.html");
  struct Case {
    const char* name;
    std::string process_id;
    std::optional<ProcessLock> lock;
    std::string expected_id;
  };
  // In the last case the host belongs to the partition of "p" but the expected id is empty: the id
  // comes from the lock and not from the host.
  const std::vector<Case> cases = {
      {"a lock of p", "p", SiteLock(extension.spec(), Default("p"), "p"), "p"},
      {"a lock of the empty id", "",
       SiteLock(extension.spec(), Default(""), ""), ""},
      {"no SiteInfo in the lock", "p", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int process;
    if (c.lock) {
      process = LockedProcess(c.process_id, *c.lock);
    } else {
      hosts_.push_back(std::make_unique<RenderProcessHostImpl>(
          &context_, static_cast<StoragePartitionImpl*>(
                         context_.GetDefaultStoragePartitionForId("p"))));
      process = hosts_.back()->GetID();
    }
    // Building the locks may have made requests too, so only those added from here on are looked
    // at.
    const size_t before = context_.extension_id_requests().size();
    const bool fits = policy()->CheckProcessLockForUrl(process, extension);
    // A process without a lock does not fit the URL, even though it was refused nothing yet.
    EXPECT_EQ(c.lock.has_value(), fits);
    // Without a new request the loop below would check nothing and pass.
    ASSERT_LT(before, context_.extension_id_requests().size());
    for (size_t i = before; i < context_.extension_id_requests().size(); ++i) {
      EXPECT_EQ(c.expected_id, context_.extension_id_requests()[i].kestrel_id);
    }
  }
}

}  // namespace
}  // namespace content
