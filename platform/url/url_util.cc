/*
 * Answers scheme questions by a linear, case-sensitive scan of one constant table, and hands host
 * canonicalization straight to the internal parser.
 */
#include "url/url_util.h"

#include "url/url_constants.h"
#include "url/url_parse_internal.h"

namespace url {

namespace {

struct StandardScheme {
  const char* scheme;
  int default_port;
};

constexpr StandardScheme kStandardSchemes[] = {
    {kHttpScheme, 80},
    {kHttpsScheme, 443},
    {kWsScheme, 80},
    {kWssScheme, 443},
    {kFtpScheme, 21},
    {kFileScheme, PORT_UNSPECIFIED},
    {"didive", PORT_UNSPECIFIED},
    {"didive-extension", PORT_UNSPECIFIED},
    {"didive-error", PORT_UNSPECIFIED},
};

const StandardScheme* FindStandardScheme(std::string_view scheme) {
  for (const StandardScheme& entry : kStandardSchemes) {
    if (scheme == entry.scheme)
      return &entry;
  }
  return nullptr;
}

}  // namespace

bool IsStandardScheme(std::string_view scheme) {
  return FindStandardScheme(scheme) != nullptr;
}

int DefaultPortForScheme(std::string_view scheme) {
  const StandardScheme* entry = FindStandardScheme(scheme);
  // An unlisted scheme and a listed one without a port give the same result: "foo" and "file" both
  // yield PORT_UNSPECIFIED. Callers that must tell them apart need IsStandardScheme.
  return entry ? entry->default_port : PORT_UNSPECIFIED;
}

std::optional<std::string> CanonicalizeHost(std::string_view host) {
  return internal::CanonicalizeHost(host);
}

}  // namespace url
