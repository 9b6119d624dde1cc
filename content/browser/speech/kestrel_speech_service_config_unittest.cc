/*
 * Checks the life of the speech configuration: made once even when two threads race for it, not
 * made for an empty answer, and afterwards updated in place. The tests that need a holder make
 * their own instead of using the process's, so no configuration carries over from one test to the
 * next.
 */
#include "content/browser/speech/kestrel_speech_service_config.h"

#include <atomic>
#include <thread>

#include "base/files/file_path.h"
#include "base/test/scoped_path_override.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/test/test_browser_context.h"
#include "gtest/gtest.h"

namespace content {
namespace {

#if defined(_WIN32)
// FilePath::CharType is wide on Windows and narrow elsewhere, so the literals differ by platform.
// The two parents must differ from each other, or a changed data directory would go unnoticed.
constexpr base::FilePath::CharType kFirstParent[] = L"C:\\Users\\u\\Data";
constexpr base::FilePath::CharType kSecondParent[] = L"C:\\Other";
#else
constexpr base::FilePath::CharType kFirstParent[] = "/home/u/data";
constexpr base::FilePath::CharType kSecondParent[] = "/other";
#endif

TEST(KestrelSpeechServiceConfigTest, MadeWithOnlyTheBaseUrl) {
  std::unique_ptr<KestrelSpeechServiceConfig> config =
      MakeSpeechServiceConfig();
  // The host is spelled out rather than taken from the constant, so a change of the constant shows
  // up here.
  EXPECT_EQ("https://speech.kestrel.example", config->base_url);
  EXPECT_TRUE(config->data_directory.empty());
  EXPECT_FALSE(config->url_loader_factory);
  EXPECT_TRUE(config->model_paths.empty());
  EXPECT_TRUE(config->language_models.empty());
  EXPECT_TRUE(config->session_options.empty());
  EXPECT_TRUE(config->installed_models.empty());
  EXPECT_TRUE(config->pending_models.empty());
  EXPECT_TRUE(config->recent_sessions.empty());
  EXPECT_EQ(0u, config->session_count);
}

// A holder's Maker is a plain function pointer and cannot capture, so the count lives in a global.
// It is atomic because the maker runs on whichever thread comes first.
std::atomic<int> g_made{0};

std::unique_ptr<KestrelSpeechServiceConfig> CountingMaker() {
  g_made.fetch_add(1);
  return MakeSpeechServiceConfig();
}

TEST(KestrelSpeechServiceConfigTest, RacingFirstUsesMakeItOnce) {
  // A once_flag cannot be reset, so each round needs a new holder; repeating gives a race more
  // chances to show.
  for (int round = 0; round < 20; ++round) {
    g_made = 0;
    KestrelSpeechServiceConfigHolder holder(&CountingMaker);
    std::atomic<bool> go{false};
    KestrelSpeechServiceConfig* seen[2] = {nullptr, nullptr};
    auto use = [&](int i) {
      // Both threads spin until `go` is set, so that their Get() calls fall close together instead
      // of one finishing before the other has started.
      while (!go.load()) {
        std::this_thread::yield();
      }
      seen[i] = holder.Get();
    };
    std::thread first(use, 0);
    std::thread second(use, 1);
    go = true;
    first.join();
    second.join();
    // Each thread wrote its own slot and join() makes both writes visible here, so `seen` needs no
    // atomics.
    ASSERT_NE(nullptr, seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], holder.GetIfMade());
    EXPECT_EQ(1, g_made.load());
  }
}

TEST(KestrelSpeechServiceConfigTest, EmptyAnswerMakesNothing) {
  KestrelSpeechServiceConfigHolder holder;
  TestBrowserContext context;
  // The key has a path here, so a missing folder cannot be the reason that nothing is made.
  base::ScopedPathOverride parent(kSpeechServiceDataParentPathKey,
                                  base::FilePath(kFirstParent));
  UpdateKestrelSpeechServiceConfig(holder, &context, "");
  EXPECT_EQ(nullptr, holder.GetIfMade());
}

TEST(KestrelSpeechServiceConfigTest, DataDirectoryWaitsForTheKeyAndIsKept) {
  KestrelSpeechServiceConfigHolder holder;
  TestBrowserContext context;

  // No path for the key: made, but without a data directory.
  UpdateKestrelSpeechServiceConfig(holder, &context, "on");
  KestrelSpeechServiceConfig* config = holder.GetIfMade();
  ASSERT_NE(nullptr, config);
  EXPECT_TRUE(config->data_directory.empty());

  const base::FilePath expected =
      base::FilePath(kFirstParent).Append(FILE_PATH_LITERAL("SpeechToText"));
  {
    // The override lasts until the end of the block; after it the key has no path again.
    base::ScopedPathOverride parent(kSpeechServiceDataParentPathKey,
                                    base::FilePath(kFirstParent));
    UpdateKestrelSpeechServiceConfig(holder, &context, "on");
  }
  // Still the same object: the directory was filled in on the existing configuration.
  EXPECT_EQ(config, holder.GetIfMade());
  EXPECT_EQ(expected, config->data_directory);

  // Set only while empty: another folder later, or none, changes nothing.
  {
    base::ScopedPathOverride parent(kSpeechServiceDataParentPathKey,
                                    base::FilePath(kSecondParent));
    UpdateKestrelSpeechServiceConfig(holder, &context, "on");
  }
  UpdateKestrelSpeechServiceConfig(holder, &context, "on");
  EXPECT_EQ(expected, config->data_directory);
  EXPECT_EQ("https://speech.kestrel.example", config->base_url);
}

TEST(KestrelSpeechServiceConfigTest, LoaderFactoryOfTheLastContextWins) {
  KestrelSpeechServiceConfigHolder holder;
  TestBrowserContext first;
  TestBrowserContext second;
  // Comparing pointers works because repeated calls for one partition give the same factory.
  const scoped_refptr<network::SharedURLLoaderFactory> first_factory =
      first.GetDefaultStoragePartition()
          ->GetURLLoaderFactoryForBrowserProcess();
  const scoped_refptr<network::SharedURLLoaderFactory> second_factory =
      second.GetDefaultStoragePartition()
          ->GetURLLoaderFactoryForBrowserProcess();
  ASSERT_TRUE(first_factory);
  // With equal factories the checks below would pass without any replacement.
  ASSERT_NE(first_factory, second_factory);
  // Not some other partition's factory of the same context.
  ASSERT_NE(first_factory, first.GetDefaultStoragePartitionForId("p")
                               ->GetURLLoaderFactoryForBrowserProcess());

  UpdateKestrelSpeechServiceConfig(holder, &first, "on");
  EXPECT_EQ(first_factory, holder.GetIfMade()->url_loader_factory);
  UpdateKestrelSpeechServiceConfig(holder, &second, "on");
  EXPECT_EQ(second_factory, holder.GetIfMade()->url_loader_factory);
  // An empty answer leaves the last one in place.
  UpdateKestrelSpeechServiceConfig(holder, &first, "");
  EXPECT_EQ(second_factory, holder.GetIfMade()->url_loader_factory);
  // The factory was replaced, not the configuration.
  UpdateKestrelSpeechServiceConfig(holder, &first, "on");
  EXPECT_EQ(first_factory, holder.GetIfMade()->url_loader_factory);
}

}  // namespace
}  // namespace content
