/*
 * Keeps proxy servers in the order they were added and writes them out as a PAC string.
 */
#include "net/proxy_resolution/proxy_list.h"

#include "net/base/proxy_string_util.h"

namespace net {

ProxyList::ProxyList() = default;
ProxyList::ProxyList(const ProxyList&) = default;
ProxyList& ProxyList::operator=(const ProxyList&) = default;
ProxyList::ProxyList(ProxyList&&) noexcept = default;
ProxyList& ProxyList::operator=(ProxyList&&) noexcept = default;
ProxyList::~ProxyList() = default;

void ProxyList::AddProxyServer(const ProxyServer& server) {
  // Filtering here lets callers pass on parse results unchecked.
  if (server.is_valid()) {
    servers_.push_back(server);
  }
}

std::string ProxyList::ToPacString() const {
  std::string result;
  for (const ProxyServer& server : servers_) {
    // Adding the separator only after earlier text avoids a leading ";".
    if (!result.empty()) {
      result += ';';
    }
    result += ProxyServerToPacResultElement(server);
  }
  return result;
}

}  // namespace net
