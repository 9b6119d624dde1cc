/*
 * Runs SimpleURLLoader against loopback servers through the network factory, and once against
 * TestURLLoaderFactory, where the test itself answers the pending loads. MakeLoader and Load turn
 * a LoadSpec into an Outcome, and Load spins a run loop until completion, so the server tests read
 * as plain sequential steps. Replies and recorded requests live in static server state, which is
 * why the fixture resets it before each test.
 */
#include "services/network/public/cpp/simple_url_loader.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/task/sequenced_task_runner.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "net/base/load_flags.h"
#include "net/base/net_errors.h"
#include "services/network/public/cpp/test/loopback_test_servers.h"
#include "services/network/public/cpp/test/test_url_loader_factory.h"

namespace network {
namespace {

using test::LoopbackTestServers;
using Server = LoopbackTestServers::Server;

// Registered during static initialization so that it is in place before the tests run; gtest takes
// ownership of the environment.
[[maybe_unused]] testing::Environment* const kTrust =
    testing::AddGlobalTestEnvironment(new test::LoopbackTrustEnvironment);

constexpr net::NetworkTrafficAnnotationTag kAnnotation =
    net::DefineNetworkTrafficAnnotation("simple_url_loader_test", "test");

// Copied out of the loader, which is destroyed when Load returns.
struct Outcome {
  std::optional<std::string> body;
  int net_error = net::ERR_IO_PENDING;
  // 0 when no response head arrived.
  int status = 0;
};

// Tests fill this by position, as in {url, "POST", 18, "{}"}, so the order of the fields matters.
struct LoadSpec {
  std::string url;
  std::string method = "GET";
  int load_flags = 0;
  std::optional<std::string> upload;
  bool allow_http_errors = false;
  size_t max_body_size = 1024 * 1024;
};

std::unique_ptr<SimpleURLLoader> MakeLoader(const LoadSpec& spec) {
  auto request = std::make_unique<ResourceRequest>();
  request->url = GURL(spec.url);
  request->method = spec.method;
  request->load_flags = spec.load_flags;
  request->credentials_mode = mojom::CredentialsMode::kOmit;
  std::unique_ptr<SimpleURLLoader> loader =
      SimpleURLLoader::Create(std::move(request), kAnnotation);
  // Tests the optional and not its text, so an empty string is still sent as an upload.
  if (spec.upload)
    loader->AttachStringForUpload(*spec.upload, "application/json");
  loader->SetAllowHttpErrorResults(spec.allow_http_errors);
  return loader;
}

// The callback holds raw pointers to `outcome` and `runner`. They stay valid because this frame
// does not return before the callback has quit the loop.
Outcome Load(SharedURLLoaderFactory* factory, const LoadSpec& spec) {
  std::unique_ptr<SimpleURLLoader> loader = MakeLoader(spec);
  Outcome outcome;
  base::RunLoop loop;
  scoped_refptr<base::SequencedTaskRunner> runner =
      base::SequencedTaskRunner::GetCurrentDefault();
  loader->DownloadToString(
      factory,
      base::BindOnce(
          [](Outcome* out, base::SequencedTaskRunner* runner,
             base::OnceClosure quit, std::optional<std::string> body) {
            // Completion must arrive on the sequence that started the load, although the transfer
            // runs on the pool.
            EXPECT_TRUE(runner->RunsTasksInCurrentSequence());
            out->body = std::move(body);
            std::move(quit).Run();
          },
          &outcome, runner.get(), loop.QuitClosure()),
      spec.max_body_size);
  // Returns once the callback has run; a load that never completed would keep the test waiting
  // here.
  loop.Run();
  outcome.net_error = loader->NetError();
  // With no head, `status` keeps its 0, which tests read as "no response arrived".
  if (const mojom::URLResponseHead* head = loader->ResponseInfo())
    outcome.status = head->headers->response_code();
  return outcome;
}

// `env_` is declared before `factory_`, so the factory is released while the task environment
// still exists. The environment also supplies the current task runner and the thread pool that
// loads need.
class SimpleURLLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
    // servers.
    ASSERT_TRUE(LoopbackTestServers::Available());
    LoopbackTestServers::Reset();
    // Names in the first list lead to running servers. The name in the second resolves as well,
    // but connecting to it is expected to be refused.
    factory_ = LoopbackTestServers::CreateFactory(
        {{"loopback.test", Server::kProduct},
         {"other.test", Server::kFallback},
         {"untrusted.test", Server::kUntrusted}},
        {"closed.test"});
  }

  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  scoped_refptr<SharedURLLoaderFactory> factory_;
};

// Sends two loads through one factory, so the second also shows that nothing from the first, such
// as its cache headers or content type, carries over.
TEST_F(SimpleURLLoaderTest, SendsTheRequestAsAsked) {
  LoopbackTestServers::SetReplies(Server::kProduct, {{200, "ok"}});
  // The "+" in the query must reach the server unchanged, not decoded to a space or escaped.
  LoadSpec post{"https://loopback.test/clientapi/x?key=a+b", "POST",
                net::LOAD_BYPASS_CACHE | net::LOAD_DISABLE_CACHE,
                std::string(2000, 'x')};
  LoadSpec get{"https://loopback.test/plain"};
  EXPECT_EQ(Load(factory_.get(), post).body, "ok");
  EXPECT_EQ(Load(factory_.get(), get).body, "ok");

  std::vector<LoopbackTestServers::RecordedRequest> seen =
      LoopbackTestServers::Requests(Server::kProduct);
  // Fatal, because the lines below index both entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/clientapi/x?key=a+b");
  EXPECT_EQ(seen[0].host, "loopback.test");
  EXPECT_EQ(seen[0].body, std::string(2000, 'x'));
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].Header("Pragma"), "no-cache");
  EXPECT_EQ(seen[0].Header("Cache-Control"), "no-cache");
  // libcurl can add "Expect: 100-continue" to larger POST bodies by itself; the 2000-byte upload
  // checks that none is sent.
  EXPECT_EQ(seen[0].Header("Expect"), std::nullopt);
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].body, "");
  // Without load flags no cache header is added at all.
  EXPECT_EQ(seen[1].Header("Pragma"), std::nullopt);
  EXPECT_EQ(seen[1].Header("Cache-Control"), std::nullopt);
  EXPECT_EQ(seen[1].Header("Content-Type"), std::nullopt);
  for (const auto& request : seen)
    EXPECT_EQ(request.Header("Cookie"), std::nullopt);
}

// Each row gives a reply and a policy, then the expected error, status and body size. Rows with a
// refused status or an oversized body still expect the real status, since the head outlives the
// failure.
TEST_F(SimpleURLLoaderTest, StatusesAndBodyLimit) {
  // 1048576 bytes. The rows with kMax and kMax + 1 fix the limit as inclusive.
  constexpr size_t kMax = 1024 * 1024;
  struct Case {
    const char* name;
    LoopbackTestServers::Reply reply;
    bool allow_http_errors;
    int net_error;
    int status;
    // nullopt means that no body is delivered, which differs from 0: the 204 row expects an empty
    // string that is present.
    std::optional<size_t> body_size;
  } cases[] = {
      {"200", {200, "abc"}, false, net::OK, 200, 3},
      {"204 empty", {204, ""}, false, net::OK, 204, 0},
      {"500 allowed", {500, "oops"}, true, net::OK, 500, 4},
      {"500 refused",
       {500, "oops"},
       false,
       net::ERR_HTTP_RESPONSE_CODE_FAILURE,
       500,
       std::nullopt},
      {"404 refused",
       {404, ""},
       false,
       net::ERR_HTTP_RESPONSE_CODE_FAILURE,
       404,
       std::nullopt},
      {"exactly the maximum", {200, "x", kMax}, false, net::OK, 200, kMax},
      {"one past the maximum",
       {200, "x", kMax + 1},
       false,
       net::ERR_INSUFFICIENT_RESOURCES,
       200,
       std::nullopt},
      {"past the maximum, errors allowed",
       {503, "x", kMax + 1},
       true,
       net::ERR_INSUFFICIENT_RESOURCES,
       503,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackTestServers::SetReplies(Server::kProduct, {c.reply});
    LoadSpec spec{"https://loopback.test/r"};
    spec.allow_http_errors = c.allow_http_errors;
    spec.max_body_size = kMax;
    Outcome outcome = Load(factory_.get(), spec);
    EXPECT_EQ(outcome.net_error, c.net_error)
        << net::ErrorToString(outcome.net_error);
    EXPECT_EQ(outcome.status, c.status);
    // Fatal, so that the size comparison below never dereferences an empty optional.
    ASSERT_EQ(outcome.body.has_value(), c.body_size.has_value());
    if (outcome.body) {
      EXPECT_EQ(outcome.body->size(), *c.body_size);
    }
  }
}

TEST_F(SimpleURLLoaderTest, ReachesNothingButMappedLoopbackServers) {
  struct Case {
    const char* url;
    // 0: any error.
    int net_error;
  } cases[] = {
      {"https://unmapped.test/", net::ERR_NAME_NOT_RESOLVED},
      {"https://localhost/", net::ERR_NAME_NOT_RESOLVED},
      {"https://closed.test/", net::ERR_CONNECTION_REFUSED},
      {"https://10.1.2.3/", net::ERR_ADDRESS_UNREACHABLE},
      {"https://[::1]/", net::ERR_ADDRESS_UNREACHABLE},
      {"ftp://loopback.test/", net::ERR_UNKNOWN_URL_SCHEME},
      {"https://untrusted.test/", 0},
  };
  // With a reply ready, a connection that wrongly went through would show up as a success.
  LoopbackTestServers::SetReplies(Server::kUntrusted, {{200, "never"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Outcome outcome = Load(factory_.get(), {c.url});
    if (c.net_error) {
      EXPECT_EQ(outcome.net_error, c.net_error)
          << net::ErrorToString(outcome.net_error);
    } else {
      // The certificate failure is checked only as "not OK", with no particular error code
      // expected.
      EXPECT_NE(outcome.net_error, net::OK);
    }
    // These loads all fail before a response head, so there is neither status nor body.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(outcome.body);
  }
  // The untrusted server must not even have seen a request: the load has to stop before any HTTP
  // is sent.
  EXPECT_TRUE(LoopbackTestServers::Requests(Server::kUntrusted).empty());

  // A rule that names an address outside loopback is refused too.
  NetworkOptions options;
  // The rule matches, so the name does resolve; the load fails afterwards because the address
  // starts with 192, not 127.
  options.host_resolver_rules = "MAP loopback.test 192.0.2.1:443";
  scoped_refptr<SharedURLLoaderFactory> outside =
      CreateNetworkURLLoaderFactory(options);
  EXPECT_EQ(Load(outside.get(), {"https://loopback.test/"}).net_error,
            net::ERR_ADDRESS_UNREACHABLE);
}

// The reply needs this sequence to run, and nothing runs it before the inner scope ends. The
// loader is therefore always destroyed before its completion, however fast the server answers.
TEST_F(SimpleURLLoaderTest, DestroyingTheLoaderDropsItsCompletion) {
  LoopbackTestServers::SetReplies(Server::kProduct, {{200, "first"}});
  LoopbackTestServers::SetReplies(Server::kFallback, {{200, "second"}});
  // Declared outside the scope because the callback holds its address.
  bool first_completed = false;
  {
    std::unique_ptr<SimpleURLLoader> loader =
        MakeLoader({"https://loopback.test/first"});
    loader->DownloadToString(
        factory_.get(),
        base::BindOnce(
            [](bool* done, std::optional<std::string>) { *done = true; },
            &first_completed),
        1024);
  }
  // A later load on the same sequence completes; the dropped one never
  // does.
  EXPECT_EQ(Load(factory_.get(), {"https://other.test/second"}).body, "second");
  // Lets leftover tasks run, including a late reply to the dropped load, before checking that its
  // callback stayed silent.
  env_.RunUntilIdle();
  EXPECT_FALSE(first_completed);
}

// Uses the fake factory to control the order of events: one loader is dropped with its load
// pending, the other is answered afterwards. No server or transfer is involved.
TEST(SimpleURLLoaderFakeTest, CompletesOnceAndCancelsOnDestruction) {
  base::test::TaskEnvironment env(
      base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  auto factory = base::MakeRefCounted<TestURLLoaderFactory>();
  int completions = 0;
  // The 18 only has to arrive at the factory unchanged, as checked below.
  std::unique_ptr<SimpleURLLoader> kept =
      MakeLoader({"https://loopback.test/a", "POST", 18, "{}"});
  std::unique_ptr<SimpleURLLoader> dropped =
      MakeLoader({"https://loopback.test/b"});
  // Both loads share one counter, so a completion from the dropped loader would show up as 2.
  auto count = [](int* n, std::optional<std::string>) { ++*n; };
  kept->DownloadToString(factory.get(), base::BindOnce(count, &completions),
                         10);
  dropped->DownloadToString(factory.get(), base::BindOnce(count, &completions),
                            10);
  // Pending loads are listed in start order: index 0 is `kept`, index 1 is `dropped`.
  ASSERT_EQ(factory->pending().size(), 2u);
  EXPECT_EQ(factory->pending()[0].request.upload_data, "{}");
  EXPECT_EQ(factory->pending()[0].request.upload_content_type,
            "application/json");
  EXPECT_EQ(factory->pending()[0].request.request.load_flags, 18);
  EXPECT_EQ(factory->pending()[0].request.max_body_size, 10u);
  dropped.reset();
  // The flag is set by the destructor itself, so it is visible at once without running any task.
  EXPECT_TRUE(factory->IsCancelled(1));
  // Answering the cancelled load must have no effect, as its weak pointer is already invalid.
  factory->RespondWith(1, 200, "late");
  // The body is 11 bytes, one more than the limit of 10.
  factory->RespondWith(0, 200, "0123456789A");
  // A failed load still completes, so `kept` accounts for the single call.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(kept->NetError(), net::ERR_INSUFFICIENT_RESOURCES);
  // Fatal, since the next line dereferences the head; it must be there although the body was
  // refused.
  ASSERT_TRUE(kept->ResponseInfo());
  EXPECT_EQ(kept->ResponseInfo()->headers->response_code(), 200);
}

}  // namespace
}  // namespace network
