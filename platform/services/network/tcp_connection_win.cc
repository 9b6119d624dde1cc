/*
 * Implements TcpConnection over Winsock. Connect() starts Winsock, checks the address, connects a
 * blocking socket and passes both the socket and the Winsock scope to a WinTcpConnection, which
 * releases them together. Receiving waits with select() in short slices so that it can look at the
 * cancellation in between.
 */
#include "services/network/tcp_connection.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>

#include "net/base/net_errors.h"

namespace network::internal {

namespace {

// Winsock stays started for as long as a connection needs it.
class WinsockScope {
 public:
  WinsockScope() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  // WSAStartup() calls are counted per process and each success needs one WSACleanup(); a copy
  // would clean up twice for one start.
  WinsockScope(const WinsockScope&) = delete;
  WinsockScope& operator=(const WinsockScope&) = delete;
  ~WinsockScope() {
    if (started_) {
      WSACleanup();
    }
  }
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

class WinTcpConnection : public TcpConnection {
 public:
  WinTcpConnection(std::unique_ptr<WinsockScope> winsock, SOCKET socket)
      : winsock_(std::move(winsock)), socket_(socket) {}
  // The destructor body runs before the members are destroyed, so the socket is closed while
  // `winsock_` still keeps Winsock started.
  ~WinTcpConnection() override { closesocket(socket_); }

  bool SendAll(std::string_view data) override {
    while (!data.empty()) {
      // Winsock takes the length as an int, so larger data goes out in pieces of at most INT_MAX
      // bytes.
      int chunk =
          data.size() > INT_MAX ? INT_MAX : static_cast<int>(data.size());
      int sent = send(socket_, data.data(), chunk, 0);
      if (sent == SOCKET_ERROR || sent <= 0) {
        return false;
      }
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
    // 30 * 1000 / 50 gives 600 passes; one that goes on to the next has waited a slice without
    // data.
    for (int slice = 0; slice < kSlices; ++slice) {
      if (cancellation.IsCancelled()) {
        return kReceiveCancelled;
      }
      // Rebuilt on each pass, because select() overwrites the set with the sockets that are ready.
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(socket_, &readable);
      // The second field is in microseconds: 50 * 1000 is 50,000, or 50 ms.
      timeval wait = {0, kReceivePollMilliseconds * 1000};
      // Winsock ignores the first argument, which POSIX uses for the highest descriptor.
      int ready = select(0, &readable, nullptr, nullptr, &wait);
      if (ready == SOCKET_ERROR) {
        return -1;
      }
      if (ready == 0) {
        continue;
      }
      int chunk = size > INT_MAX ? INT_MAX : static_cast<int>(size);
      int got = recv(socket_, buffer, chunk, 0);
      return got == SOCKET_ERROR ? -1 : got;
    }
    return -1;
  }

 private:
  const std::unique_ptr<WinsockScope> winsock_;
  const SOCKET socket_;
};

}  // namespace

std::unique_ptr<TcpConnection>
TcpConnection::Connect(const std::string& address, int port, int* net_error) {
  // Started before any other socket call, which would fail without it. On each early return below,
  // the unique_ptr undoes the start.
  auto winsock = std::make_unique<WinsockScope>();
  if (!winsock->started()) {
    *net_error = net::ERR_FAILED;
    return nullptr;
  }
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  // Tests `port` rather than the cast value, which may have wrapped: 65536 would become 0.
  if (port <= 0 || port > 65535 ||
      inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    *net_error = net::ERR_ADDRESS_UNREACHABLE;
    return nullptr;
  }
  // The flag keeps child processes from inheriting the socket, which could hold the connection
  // open after this side closes it.
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                        WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    *net_error = net::ERR_INSUFFICIENT_RESOURCES;
    return nullptr;
  }
  // Winsock takes these timeouts as a DWORD in milliseconds, here 30,000, not as a timeval.
  DWORD timeout_ms = kTcpIoTimeoutSeconds * 1000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO,
             reinterpret_cast<const char*>(&timeout_ms), sizeof(timeout_ms));
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO,
             reinterpret_cast<const char*>(&timeout_ms), sizeof(timeout_ms));
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) ==
      SOCKET_ERROR) {
    *net_error = WSAGetLastError() == WSAECONNREFUSED
                     ? net::ERR_CONNECTION_REFUSED
                     : net::ERR_CONNECTION_FAILED;
    // Follows WSAGetLastError(), as a later Winsock call may replace the error.
    closesocket(s);
    return nullptr;
  }
  *net_error = net::OK;
  // Moving the scope along keeps Winsock started after this function returns, for as long as the
  // connection lives.
  return std::make_unique<WinTcpConnection>(std::move(winsock), s);
}

}  // namespace network::internal
