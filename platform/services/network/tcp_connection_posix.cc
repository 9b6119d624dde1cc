/*
 * Implements TcpConnection with a blocking POSIX socket. Connect() checks the address, opens and
 * connects the socket, and hands the descriptor to a PosixTcpConnection, which closes it when
 * destroyed. Sending loops until the data is gone, while receiving polls in short slices between
 * looks at the cancellation.
 */
#include "services/network/tcp_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "net/base/net_errors.h"

namespace network::internal {

namespace {

class PosixTcpConnection : public TcpConnection {
 public:
  explicit PosixTcpConnection(int fd) : fd_(fd) {}
  ~PosixTcpConnection() override { close(fd_); }

  bool SendAll(std::string_view data) override {
    while (!data.empty()) {
      // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE,
      // which would end the process by default.
      ssize_t sent = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) {
        continue;
      }
      if (sent <= 0) {
        return false;
      }
      // send() may take only part: with 10 bytes left and 4 sent, the next pass sends the other 6.
      data.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

  int Receive(char* buffer,
              size_t size,
              const URLLoadCancellation& cancellation) override {
    // Waits in short slices, so that a cancelled receive ends soon.
    constexpr int kSlices =
        kTcpIoTimeoutSeconds * 1000 / kReceivePollMilliseconds;
    // 30 * 1000 / 50 gives 600 slices. Only a slice that passes without data counts; a poll cut
    // short by a signal is tried again uncounted.
    for (int slice = 0; slice < kSlices;) {
      if (cancellation.IsCancelled()) {
        return kReceiveCancelled;
      }
      pollfd wait = {fd_, POLLIN, 0};
      int ready = poll(&wait, 1, kReceivePollMilliseconds);
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready < 0) {
        return -1;
      }
      if (ready == 0) {
        ++slice;
        continue;
      }
      // poll() also reports a closed or failed connection as ready; recv() tells them apart with 0
      // and a negative result.
      ssize_t got;
      do {
        got = recv(fd_, buffer, size, 0);
      } while (got < 0 && errno == EINTR);
      return got < 0 ? -1 : static_cast<int>(got);
    }
    return -1;
  }

 private:
  const int fd_;
};

}  // namespace

std::unique_ptr<TcpConnection>
TcpConnection::Connect(const std::string& address, int port, int* net_error) {
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // The cast above may already have wrapped the port (70000 becomes 4464), so the range check has
  // to use `port` itself. inet_pton() accepts numeric addresses only, so a host name fails here.
  if (port <= 0 || port > 65535 ||
      inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    *net_error = net::ERR_ADDRESS_UNREACHABLE;
    return nullptr;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *net_error = net::ERR_INSUFFICIENT_RESOURCES;
    return nullptr;
  }
  timeval timeout = {};
  timeout.tv_sec = kTcpIoTimeoutSeconds;
  // Set before connect(), since on Linux the send timeout bounds the connection attempt as well.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  int result;
  do {
    result = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    *net_error = errno == ECONNREFUSED ? net::ERR_CONNECTION_REFUSED
                                       : net::ERR_CONNECTION_FAILED;
    // Comes after errno was read, as close() may change it.
    close(fd);
    return nullptr;
  }
  *net_error = net::OK;
  return std::make_unique<PosixTcpConnection>(fd);
}

}  // namespace network::internal
