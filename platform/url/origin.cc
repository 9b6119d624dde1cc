#include "url/origin.h"

#include <atomic>
#include <optional>
#include <string>
#include <utility>

namespace url {

namespace {

struct SchemeInfo {
  const char* scheme;
  // 0: the scheme has no ports.
  uint16_t default_port;
};

constexpr SchemeInfo kTupleSchemes[] = {
    {"http", 80},
    {"https", 443},
    {"didive-extension", 0},
};

const SchemeInfo* FindTupleScheme(std::string_view scheme) {
  for (const SchemeInfo& info : kTupleSchemes) {
    if (scheme == info.scheme)
      return &info;
  }
  return nullptr;
}

bool IsAsciiAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

char ToAsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The canonical scheme of `url` (before the first ':'), or nullopt.
std::optional<std::string> ParseScheme(std::string_view url,
                                       size_t* after_colon) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !IsAsciiAlpha(url[0]))
    return std::nullopt;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != '+' && c != '-' &&
        c != '.') {
      return std::nullopt;
    }
    scheme.push_back(ToAsciiLower(c));
  }
  *after_colon = colon + 1;
  return scheme;
}

std::optional<std::string> CanonicalHost(std::string_view host) {
  if (host.empty())
    return std::nullopt;
  std::string result;
  for (char c : host) {
    if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != '-' && c != '_' &&
        c != '.') {
      return std::nullopt;
    }
    result.push_back(ToAsciiLower(c));
  }
  // A host of dots only names nothing.
  if (result.find_first_not_of('.') == std::string::npos)
    return std::nullopt;
  return result;
}

// The port text after ':' (may be empty: no port). nullopt when it is not
// a number from 0 to 65535.
std::optional<uint32_t> ParsePort(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    if (!IsAsciiDigit(c))
      return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 65535)
      return std::nullopt;
  }
  return value;
}

uint64_t NextNonce() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Origin::Origin() : nonce_(NextNonce()) {}

Origin::Origin(std::string scheme, std::string host, uint16_t port)
    : opaque_(false),
      scheme_(std::move(scheme)),
      host_(std::move(host)),
      port_(port) {}

Origin::Origin(const Origin&) = default;
Origin& Origin::operator=(const Origin&) = default;
Origin::~Origin() = default;

// static
Origin Origin::Create(std::string_view url) {
  size_t rest_start = 0;
  std::optional<std::string> scheme = ParseScheme(url, &rest_start);
  if (!scheme)
    return Origin();
  const SchemeInfo* info = FindTupleScheme(*scheme);
  if (!info)
    return Origin();
  std::string_view rest = url.substr(rest_start);
  if (rest.substr(0, 2) != "//")
    return Origin();
  rest.remove_prefix(2);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));

  std::string_view host_text = authority;
  std::string_view port_text;
  bool has_port = false;
  const size_t colon = authority.find(':');
  if (colon != std::string_view::npos) {
    host_text = authority.substr(0, colon);
    port_text = authority.substr(colon + 1);
    has_port = !port_text.empty();
  }
  std::optional<std::string> host = CanonicalHost(host_text);
  if (!host)
    return Origin();

  uint16_t port = info->default_port;
  if (has_port) {
    std::optional<uint32_t> value = ParsePort(port_text);
    if (!value || info->default_port == 0)
      return Origin();
    port = static_cast<uint16_t>(*value);
  } else if (colon != std::string_view::npos && info->default_port == 0) {
    return Origin();
  }
  return Origin(std::move(*scheme), std::move(*host), port);
}

std::string Origin::Serialize() const {
  if (opaque_)
    return "null";
  std::string result = scheme_ + "://" + host_;
  const SchemeInfo* info = FindTupleScheme(scheme_);
  if (info && info->default_port != 0 && port_ != info->default_port)
    result += ":" + std::to_string(port_);
  return result;
}

bool Origin::IsSameOriginWith(const Origin& other) const {
  if (opaque_ || other.opaque_)
    return opaque_ == other.opaque_ && nonce_ == other.nonce_;
  return scheme_ == other.scheme_ && host_ == other.host_ &&
         port_ == other.port_;
}

}  // namespace url
