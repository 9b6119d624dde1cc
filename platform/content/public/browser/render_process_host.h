#ifndef CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_H_
#define CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_H_

#include <cstddef>

namespace content {

class BrowserContext;
class StoragePartition;

// The browser's side of one render process. Nothing is launched here: a
// host is initialised or dead as it is told. A host deletes itself in
// Cleanup() once nothing keeps it alive. UI thread only.
class RenderProcessHost {
 public:
  // What asked for a notification service.
  enum class NotificationServiceCreatorType {
    kDocument,
    kDedicatedWorker,
    kSharedWorker,
    kServiceWorker,
  };

  // The live host with `id`, or null.
  static RenderProcessHost* FromID(int id);
  static size_t GetCount();

  virtual int GetID() const = 0;
  virtual BrowserContext* GetBrowserContext() const = 0;
  // The partition the process serves; null for a host bound to none.
  virtual StoragePartition* GetStoragePartition() const = 0;
  // Starts the process (again, after its death). True on success.
  virtual bool Init() = 0;
  virtual bool IsInitializedAndNotDead() const = 0;
  // True until something was loaded in the process.
  virtual bool IsUnused() const = 0;
  virtual void SetIsUsed() = 0;
  // Each site instance or frame that needs the host holds one reference.
  virtual void IncrementKeepAliveRefCount() = 0;
  virtual void DecrementKeepAliveRefCount() = 0;
  // Deletes the host when nothing keeps it alive.
  virtual void Cleanup() = 0;

 protected:
  virtual ~RenderProcessHost() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_H_
