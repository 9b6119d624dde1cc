#ifndef NET_PROXY_RESOLUTION_PROXY_LIST_H_
#define NET_PROXY_RESOLUTION_PROXY_LIST_H_

#include <string>
#include <string_view>
#include <vector>

#include "net/base/proxy_server.h"

namespace net {

// An ordered list of proxy servers to try, the first one first.
class ProxyList {
 public:
  ProxyList();
  ProxyList(const ProxyList&);
  ProxyList& operator=(const ProxyList&);
  ProxyList(ProxyList&&) noexcept;
  ProxyList& operator=(ProxyList&&) noexcept;
  ~ProxyList();

  bool IsEmpty() const { return servers_.empty(); }
  size_t size() const { return servers_.size(); }
  const std::vector<ProxyServer>& GetAll() const { return servers_; }

  // Appends `server`; an invalid one is dropped.
  void AddProxyServer(const ProxyServer& server);

  // The servers as PAC result elements joined by ";" ("PROXY a:80;DIRECT"),
  // empty for an empty list.
  std::string ToPacString() const;

  friend bool operator==(const ProxyList&, const ProxyList&) = default;

 private:
  std::vector<ProxyServer> servers_;
};

}  // namespace net

#endif  // NET_PROXY_RESOLUTION_PROXY_LIST_H_
