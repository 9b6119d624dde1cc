#ifndef SERVICES_NETWORK_PUBLIC_CPP_TEST_LOOPBACK_TEST_SERVERS_H_
#define SERVICES_NETWORK_PUBLIC_CPP_TEST_LOOPBACK_TEST_SERVERS_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "gtest/gtest.h"
#include "services/network/public/cpp/shared_url_loader_factory.h"

namespace network::test {

// The servers that platform/net/test/run_with_loopback_servers.py starts
// for a test binary, reached through the environment it sets. Use from
// the main thread of a task environment: the control calls run a loop
// until the control port answers.
class LoopbackTestServers {
 public:
  // kWebSocket is the plain WebSocket server: it answers opening
  // handshakes and takes no replies.
  enum class Server { kProduct, kFallback, kUntrusted, kWebSocket };

  struct Reply {
    int status = 200;
    std::string body;
    // The body is sent this many times over.
    int repeat = 1;
    std::string content_type = "application/json";
  };

  struct RecordedRequest {
    std::string method;
    std::string target;
    std::string host;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header named `name` (ASCII case ignored).
    std::optional<std::string> Header(std::string_view name) const;
  };

  // False (with a test failure) when the wrapper did not start the
  // servers.
  static bool Available();

  static int Port(Server server);
  // A port that nothing listens on.
  static int ClosedPort();
  // The trusted certificate (PEM).
  static std::string TrustedCertificatePem();

  // A network factory whose rules map each (host, server) pair to that
  // server, and that trusts the test certificate. `closed_hosts` map to
  // the closed port.
  static scoped_refptr<SharedURLLoaderFactory> CreateFactory(
      const std::vector<std::pair<std::string, Server>>& hosts,
      const std::vector<std::string>& closed_hosts = {});

  // Control port calls; each is a test failure when it fails.
  static void Reset();
  // The server answers with `replies` in order, then repeats the last one;
  // with `cycle`, starts over after the last.
  static void SetReplies(Server server,
                         const std::vector<Reply>& replies,
                         bool cycle = false);
  static std::vector<RecordedRequest> Requests(Server server);
};

// Trusts the test certificate for the whole binary: on Windows it goes
// into the current user's Root store for the run and out again at the end;
// elsewhere CreateFactory() hands it to libcurl. Add one per binary:
//   testing::AddGlobalTestEnvironment(new LoopbackTrustEnvironment);
class LoopbackTrustEnvironment : public testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  // The certificate added to the store, on Windows.
  void* added_certificate_ = nullptr;
};

}  // namespace network::test

#endif  // SERVICES_NETWORK_PUBLIC_CPP_TEST_LOOPBACK_TEST_SERVERS_H_
