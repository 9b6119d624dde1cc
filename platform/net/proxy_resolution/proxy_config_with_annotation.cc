/*
 * Pairs a proxy configuration with the traffic annotation that goes with it.
 */
#include "net/proxy_resolution/proxy_config_with_annotation.h"

namespace net {

// The tag has no default value of its own, so it must be set here; value_ default-constructs to a
// direct configuration.
ProxyConfigWithAnnotation::ProxyConfigWithAnnotation()
    : traffic_annotation_(MISSING_TRAFFIC_ANNOTATION) {}

ProxyConfigWithAnnotation::ProxyConfigWithAnnotation(
    const ProxyConfig& proxy_config,
    const NetworkTrafficAnnotationTag& annotation)
    : value_(proxy_config), traffic_annotation_(annotation) {}

ProxyConfigWithAnnotation::ProxyConfigWithAnnotation(
    const ProxyConfigWithAnnotation&) = default;
ProxyConfigWithAnnotation& ProxyConfigWithAnnotation::operator=(
    const ProxyConfigWithAnnotation&) = default;
ProxyConfigWithAnnotation::~ProxyConfigWithAnnotation() = default;

}  // namespace net
