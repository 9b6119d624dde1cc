#ifndef SERVICES_NETWORK_TCP_CONNECTION_H_
#define SERVICES_NETWORK_TCP_CONNECTION_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "services/network/public/cpp/shared_url_loader_factory.h"

namespace network::internal {

// One blocking TCP connection, for the thread pool. Sends and receives
// give up after kTcpIoTimeoutSeconds without progress. Implemented over
// POSIX sockets (tcp_connection_posix.cc) and Winsock
// (tcp_connection_win.cc).
class TcpConnection {
 public:
  static constexpr int kTcpIoTimeoutSeconds = 30;
  // How often a receive that waits looks at its cancellation.
  static constexpr int kReceivePollMilliseconds = 50;
  // What Receive() answers once its cancellation is set.
  static constexpr int kReceiveCancelled = -2;

  // Connects to `address` (dotted IPv4) and `port`. Null with `net_error`
  // set when that fails.
  static std::unique_ptr<TcpConnection> Connect(const std::string& address,
                                                int port,
                                                int* net_error);

  virtual ~TcpConnection() = default;

  // Sends all of `data`; false on failure.
  virtual bool SendAll(std::string_view data) = 0;
  // Receives up to `size` bytes: their number, 0 once the peer closed, -1
  // on failure (kTcpIoTimeoutSeconds without data among them), or
  // kReceiveCancelled soon after `cancellation` is set.
  virtual int Receive(char* buffer,
                      size_t size,
                      const URLLoadCancellation& cancellation) = 0;
};

}  // namespace network::internal

#endif  // SERVICES_NETWORK_TCP_CONNECTION_H_
