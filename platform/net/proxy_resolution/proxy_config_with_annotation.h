#ifndef NET_PROXY_RESOLUTION_PROXY_CONFIG_WITH_ANNOTATION_H_
#define NET_PROXY_RESOLUTION_PROXY_CONFIG_WITH_ANNOTATION_H_

#include "net/proxy_resolution/proxy_config.h"
#include "net/traffic_annotation/network_traffic_annotation.h"

namespace net {

// A proxy configuration with the annotation of the traffic that fetches
// what it needs (its PAC script).
class ProxyConfigWithAnnotation {
 public:
  // A direct configuration with the placeholder annotation.
  ProxyConfigWithAnnotation();
  ProxyConfigWithAnnotation(const ProxyConfig& proxy_config,
                            const NetworkTrafficAnnotationTag& annotation);
  ProxyConfigWithAnnotation(const ProxyConfigWithAnnotation&);
  ProxyConfigWithAnnotation& operator=(const ProxyConfigWithAnnotation&);
  ~ProxyConfigWithAnnotation();

  static ProxyConfigWithAnnotation CreateDirect() {
    return ProxyConfigWithAnnotation();
  }

  const ProxyConfig& value() const { return value_; }
  const NetworkTrafficAnnotationTag& traffic_annotation() const {
    return traffic_annotation_;
  }

  friend bool operator==(const ProxyConfigWithAnnotation& a,
                         const ProxyConfigWithAnnotation& b) {
    return a.value_ == b.value_ &&
           a.traffic_annotation_ == b.traffic_annotation_;
  }

 private:
  ProxyConfig value_;
  NetworkTrafficAnnotationTag traffic_annotation_;
};

}  // namespace net

#endif  // NET_PROXY_RESOLUTION_PROXY_CONFIG_WITH_ANNOTATION_H_
