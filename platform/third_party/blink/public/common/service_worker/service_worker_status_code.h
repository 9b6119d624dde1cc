#ifndef THIRD_PARTY_BLINK_PUBLIC_COMMON_SERVICE_WORKER_SERVICE_WORKER_STATUS_CODE_H_
#define THIRD_PARTY_BLINK_PUBLIC_COMMON_SERVICE_WORKER_SERVICE_WORKER_STATUS_CODE_H_

namespace blink {

// The outcome of a service-worker operation, as far as the browser side
// here reports one.
enum class ServiceWorkerStatusCode {
  kOk = 0,
  kErrorAbort = 1,
  kErrorProcessNotFound = 3,
  kErrorNotFound = 4,
  kErrorStartWorkerFailed = 6,
  kErrorEventWaitUntilRejected = 11,
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_COMMON_SERVICE_WORKER_SERVICE_WORKER_STATUS_CODE_H_
