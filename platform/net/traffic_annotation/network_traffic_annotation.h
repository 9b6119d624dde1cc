#ifndef NET_TRAFFIC_ANNOTATION_NETWORK_TRAFFIC_ANNOTATION_H_
#define NET_TRAFFIC_ANNOTATION_NETWORK_TRAFFIC_ANNOTATION_H_

#include <cstdint>

namespace net {

// Names why a request is made. The engine checks the annotation text at
// build time; here only the id's hash travels with the request.
struct NetworkTrafficAnnotationTag {
  int32_t unique_id_hash_code;

  friend constexpr bool operator==(const NetworkTrafficAnnotationTag& a,
                                   const NetworkTrafficAnnotationTag& b) {
    return a.unique_id_hash_code == b.unique_id_hash_code;
  }
};

namespace internal {
// The engine's hash of an annotation id (a 31-bit recursive hash).
constexpr int32_t ComputeAnnotationHash(const char* id) {
  uint32_t hash = 0;
  for (const char* c = id; *c; ++c)
    hash = (hash * 31 + static_cast<unsigned char>(*c)) % 138003713u;
  return static_cast<int32_t>(hash);
}
}  // namespace internal

// `proto` is the annotation's description; only its presence is checked.
template <size_t N1, size_t N2>
constexpr NetworkTrafficAnnotationTag DefineNetworkTrafficAnnotation(
    const char (&unique_id)[N1],
    const char (&proto)[N2]) {
  return NetworkTrafficAnnotationTag{
      internal::ComputeAnnotationHash(unique_id)};
}

}  // namespace net

// The placeholder for traffic that has no annotation of its own.
#define MISSING_TRAFFIC_ANNOTATION     \
  net::DefineNetworkTrafficAnnotation( \
      "missing", "Function called without traffic annotation.")

#endif  // NET_TRAFFIC_ANNOTATION_NETWORK_TRAFFIC_ANNOTATION_H_
