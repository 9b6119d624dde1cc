// The browser's per-partition proxy list as the content layer reads it:
// the input's first line is the partition's domain, the rest a JSON list.
// The whole input also goes to the proxy-rules parser.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json_reader.h"
#include "base/values.h"
#include "content/browser/storage_partition_impl.h"
#include "net/proxy_resolution/proxy_config.h"
#include "services/network/public/mojom/network_context.mojom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  net::ProxyConfig::ProxyRules rules;
  rules.ParseFromString(input);
  // Every proxy kept came from at least one byte of the input.
  if (rules.single_proxies.size() + rules.proxies_for_http.size() +
          rules.proxies_for_https.size() + rules.proxies_for_ftp.size() +
          rules.fallback_proxies.size() >
      size) {
    __builtin_trap();
  }

  const size_t newline = input.find('\n');
  const std::string domain(input.substr(0, newline));
  const std::string_view json = newline == std::string_view::npos
                                    ? std::string_view()
                                    : input.substr(newline + 1);
  std::optional<base::Value> list = base::JSONReader::Read(json);
  if (!list || !list->is_list()) {
    return 0;
  }
  network::mojom::NetworkContextParams params;
  content::ApplyPartitionProxyList(list->GetList(), domain, &params);
  network::mojom::NetworkContextParams again;
  content::ApplyPartitionProxyList(list->GetList(), domain, &again);
  // The step depends on nothing but its input.
  if (params.initial_proxy_config != again.initial_proxy_config) {
    __builtin_trap();
  }
  return 0;
}
