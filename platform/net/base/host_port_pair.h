#ifndef NET_BASE_HOST_PORT_PAIR_H_
#define NET_BASE_HOST_PORT_PAIR_H_

#include <cstdint>
#include <string>

namespace net {

// A host and a port. The host is kept without brackets; ToString() puts
// them back around an IPv6 literal.
class HostPortPair {
 public:
  HostPortPair() = default;
  HostPortPair(std::string host, uint16_t port)
      : host_(std::move(host)), port_(port) {}

  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }

  // "host:port", "[v6]:port" for an IPv6 literal.
  std::string ToString() const {
    const bool ipv6 = host_.find(':') != std::string::npos;
    return (ipv6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
  }

  friend bool operator==(const HostPortPair&, const HostPortPair&) = default;

 private:
  std::string host_;
  uint16_t port_ = 0;
};

}  // namespace net

#endif  // NET_BASE_HOST_PORT_PAIR_H_
