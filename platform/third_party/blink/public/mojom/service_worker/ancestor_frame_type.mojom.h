#ifndef THIRD_PARTY_BLINK_PUBLIC_MOJOM_SERVICE_WORKER_ANCESTOR_FRAME_TYPE_MOJOM_H_
#define THIRD_PARTY_BLINK_PUBLIC_MOJOM_SERVICE_WORKER_ANCESTOR_FRAME_TYPE_MOJOM_H_

namespace blink::mojom {

// Whether a worker's client sits inside a fenced frame.
enum class AncestorFrameType {
  kNormalFrame = 0,
  kFencedFrame = 1,
};

}  // namespace blink::mojom

#endif  // THIRD_PARTY_BLINK_PUBLIC_MOJOM_SERVICE_WORKER_ANCESTOR_FRAME_TYPE_MOJOM_H_
