/*
 * Checks PerformTransfer() over libcurl for two properties: which addresses it opens sockets to,
 * and which name TLS verifies. The first test calls it directly through TransferTo() and needs no
 * server, just a closed port. The second goes through SimpleURLLoader to a loopback test server.
 */
#include <memory>
#include <optional>
#include <string>

#include "base/functional/bind.h"
#include "base/memory/scoped_refptr.h"
#include "base/run_loop.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "net/base/net_errors.h"
#include "services/network/public/cpp/network_transfer.h"
#include "services/network/public/cpp/shared_url_loader_factory.h"
#include "services/network/public/cpp/simple_url_loader.h"
#include "services/network/public/cpp/test/loopback_test_servers.h"

namespace network::internal {
namespace {

// The host name is never looked up, as the transfer connects to the given address. The
// cancellation is never set, so an error comes from the connection itself.
URLLoadResult TransferTo(const std::string& address, int port) {
  URLLoadRequest request;
  request.request.url = GURL("http://loopback.test/");
  request.max_body_size = 1024;
  auto cancellation = base::MakeRefCounted<URLLoadCancellation>();
  return PerformTransfer(request, address, port, std::string(), *cancellation);
}

// The transfer itself refuses to open a socket to anything outside
// 127.0.0.0/8, whatever address it is handed.
TEST(NetworkTransferTest, OpensSocketsToLoopbackOnly) {
  // With nothing listening, a permitted address fails with ERR_CONNECTION_REFUSED, which tells an
  // attempted connection from a socket that was never opened.
  const int closed = test::LoopbackTestServers::ClosedPort();
  ASSERT_GT(closed, 0);
  const char* const kRefused[] = {"192.0.2.1", "10.0.0.1", "128.0.0.1",
                                  "126.255.255.255", "0.0.0.0"};
  for (const char* address : kRefused) {
    SCOPED_TRACE(address);
    URLLoadResult result = TransferTo(address, closed);
    EXPECT_EQ(result.net_error, net::ERR_ADDRESS_UNREACHABLE)
        << net::ErrorToString(result.net_error);
    EXPECT_FALSE(result.head);
  }
  // Any loopback address gets as far as the connection attempt.
  for (const char* address : {"127.0.0.1", "127.255.255.254"}) {
    SCOPED_TRACE(address);
    URLLoadResult result = TransferTo(address, closed);
    EXPECT_EQ(result.net_error, net::ERR_CONNECTION_REFUSED)
        << net::ErrorToString(result.net_error);
  }
}

// libcurl checks the certificate against the URL's host, not the mapped
// address: a name the certificate does not carry fails as a name mismatch,
// though the chain is trusted.
TEST(NetworkTransferTest, CertificateNameIsTheUrlsHost) {
  base::test::TaskEnvironment env(
      base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  ASSERT_TRUE(test::LoopbackTestServers::Available());
  test::LoopbackTestServers::Reset();
  // Maps the name to a running server, so the connection succeeds and the certificate's name is
  // what fails.
  scoped_refptr<SharedURLLoaderFactory> factory =
      test::LoopbackTestServers::CreateFactory(
          {{"unnamed.test", test::LoopbackTestServers::Server::kProduct}});
  auto request = std::make_unique<ResourceRequest>();
  request->url = GURL("https://unnamed.test/");
  std::unique_ptr<SimpleURLLoader> loader = SimpleURLLoader::Create(
      std::move(request),
      net::DefineNetworkTrafficAnnotation("network_transfer_test", "test"));
  base::RunLoop loop;
  // The callback ignores the body and just ends the loop; the outcome is read from the loader
  // afterwards.
  loader->DownloadToString(
      factory.get(),
      base::BindOnce([](base::OnceClosure quit,
                        std::optional<std::string>) { std::move(quit).Run(); },
                     loop.QuitClosure()),
      1024);
  loop.Run();
  EXPECT_EQ(loader->NetError(), net::ERR_CERT_COMMON_NAME_INVALID)
      << net::ErrorToString(loader->NetError());
  // The TLS handshake fails before any HTTP is exchanged, so there is no response here and the
  // server has logged no request.
  EXPECT_FALSE(loader->ResponseInfo());
  EXPECT_TRUE(test::LoopbackTestServers::Requests(
                  test::LoopbackTestServers::Server::kProduct)
                  .empty());
}

}  // namespace
}  // namespace network::internal
