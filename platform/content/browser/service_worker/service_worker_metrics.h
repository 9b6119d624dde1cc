#ifndef CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_METRICS_H_
#define CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_METRICS_H_

namespace content {

class ServiceWorkerMetrics {
 public:
  // What a worker found when it asked for a process.
  enum class StartSituation {
    UNKNOWN = 0,
    // A process was created for the worker.
    NEW_PROCESS = 2,
    // An existing process that was not running yet.
    EXISTING_UNREADY_PROCESS = 3,
    // An existing, running process.
    EXISTING_READY_PROCESS = 4,
  };
};

}  // namespace content

#endif  // CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_METRICS_H_
