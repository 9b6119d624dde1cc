#ifndef NET_BASE_HOST_MAPPING_RULES_H_
#define NET_BASE_HOST_MAPPING_RULES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Host resolver rules in the engine's switch form: rules separated by
// commas, each "MAP <host> <replacement>" where the replacement is an IPv4
// address with an optional ":port", for example
// "MAP geo.example 127.0.0.1:8443, MAP other.example 127.0.0.1".
// Host names match whole and without regard to ASCII case.
class HostMappingRules {
 public:
  struct Endpoint {
    std::string address;  // dotted IPv4
    int port = 0;         // 0: keep the URL's port
  };

  HostMappingRules();
  HostMappingRules(const HostMappingRules&);
  HostMappingRules& operator=(const HostMappingRules&);
  ~HostMappingRules();

  // Replaces the rules. False, with no rules left, when any rule is not of
  // the form above.
  bool SetRulesFromString(std::string_view rules);

  // The mapped endpoint for `host`, nullopt when no rule names it.
  std::optional<Endpoint> Map(std::string_view host) const;

 private:
  struct Rule {
    std::string host;
    Endpoint endpoint;
  };
  std::vector<Rule> rules_;
};

// True when `text` is a dotted-quad IPv4 address ("127.0.0.1"), and then
// the four bytes in `bytes`.
bool ParseIPv4Literal(std::string_view text, unsigned char bytes[4]);

}  // namespace net

#endif  // NET_BASE_HOST_MAPPING_RULES_H_
