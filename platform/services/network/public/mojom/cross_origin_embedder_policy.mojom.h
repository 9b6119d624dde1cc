#ifndef SERVICES_NETWORK_PUBLIC_MOJOM_CROSS_ORIGIN_EMBEDDER_POLICY_MOJOM_H_
#define SERVICES_NETWORK_PUBLIC_MOJOM_CROSS_ORIGIN_EMBEDDER_POLICY_MOJOM_H_

namespace network::mojom {

// The value of a document's or worker's Cross-Origin-Embedder-Policy.
enum class CrossOriginEmbedderPolicyValue {
  kNone = 0,
  kRequireCorp = 1,
  kCredentialless = 2,
};

}  // namespace network::mojom

#endif  // SERVICES_NETWORK_PUBLIC_MOJOM_CROSS_ORIGIN_EMBEDDER_POLICY_MOJOM_H_
