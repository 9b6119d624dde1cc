/*
 * Parses host mapping rules and looks hosts up in them. SetRulesFromString() cuts the text at
 * commas, then each rule at spaces, and checks the replacement address with ParseIPv4Literal().
 * Hosts are lowercased when stored and again in Map(), so the lookup is a plain string comparison,
 * and the first matching rule wins.
 */
#include "net/base/host_mapping_rules.h"

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"

namespace net {

namespace {

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Yields one part more than there are separators, so empty parts survive: "127..0.1" gives four
// parts with an empty second one, which ParseIPv4Literal() rejects.
std::vector<std::string_view> SplitOn(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  while (true) {
    size_t pos = s.find(sep);
    parts.push_back(s.substr(0, pos));
    if (pos == std::string_view::npos)
      return parts;
    s.remove_prefix(pos + 1);
  }
}

}  // namespace

// Parts are read as decimal, so "010" is 10. Bytes are stored as each part passes, so after a
// false return the array may be partly written.
bool ParseIPv4Literal(std::string_view text, unsigned char bytes[4]) {
  std::vector<std::string_view> parts = SplitOn(text, '.');
  if (parts.size() != 4)
    return false;
  for (size_t i = 0; i < 4; ++i) {
    std::string_view part = parts[i];
    if (part.empty() || part.size() > 3)
      return false;
    int value = 0;
    for (char c : part) {
      if (!base::IsAsciiDigit(c))
        return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255)
      return false;
    bytes[i] = static_cast<unsigned char>(value);
  }
  return true;
}

HostMappingRules::HostMappingRules() = default;
HostMappingRules::HostMappingRules(const HostMappingRules&) = default;
HostMappingRules& HostMappingRules::operator=(const HostMappingRules&) =
    default;
HostMappingRules::~HostMappingRules() = default;

bool HostMappingRules::SetRulesFromString(std::string_view rules) {
  // Clearing first and collecting into a local list means that an early return leaves no rules,
  // not even the valid ones before the bad one.
  rules_.clear();
  std::vector<Rule> parsed;
  for (std::string_view item : SplitOn(rules, ',')) {
    item = TrimSpaces(item);
    // Tolerates a trailing or doubled comma, and lets an empty string succeed with no rules.
    if (item.empty())
      continue;
    std::vector<std::string_view> words;
    for (std::string_view word : SplitOn(item, ' ')) {
      if (!word.empty())
        words.push_back(word);
    }
    if (words.size() != 3 || words[0] != "MAP")
      return false;
    Rule rule;
    rule.host = base::ToLowerASCII(words[1]);
    std::string_view replacement = words[2];
    size_t colon = replacement.find(':');
    if (colon != std::string_view::npos) {
      int port = 0;
      if (!base::StringToInt(replacement.substr(colon + 1), &port) ||
          port <= 0 || port > 65535) {
        return false;
      }
      rule.endpoint.port = port;
      replacement = replacement.substr(0, colon);
    }
    unsigned char bytes[4];
    if (!ParseIPv4Literal(replacement, bytes))
      return false;
    rule.endpoint.address = std::string(replacement);
    parsed.push_back(std::move(rule));
  }
  rules_ = std::move(parsed);
  return true;
}

std::optional<HostMappingRules::Endpoint> HostMappingRules::Map(
    std::string_view host) const {
  std::string lower = base::ToLowerASCII(host);
  for (const Rule& rule : rules_) {
    if (rule.host == lower)
      return rule.endpoint;
  }
  return std::nullopt;
}

}  // namespace net
