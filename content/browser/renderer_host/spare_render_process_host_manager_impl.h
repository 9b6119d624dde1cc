#ifndef CONTENT_BROWSER_RENDERER_HOST_SPARE_RENDER_PROCESS_HOST_MANAGER_IMPL_H_
#define CONTENT_BROWSER_RENDERER_HOST_SPARE_RENDER_PROCESS_HOST_MANAGER_IMPL_H_

namespace content {

class BrowserContext;
class RenderProcessHost;
class SiteInstanceImpl;

// Keeps at most one started process that belongs to no site yet, for the
// next site instance of its browser context that it suits. UI thread only.
class SpareRenderProcessHostManagerImpl {
 public:
  static SpareRenderProcessHostManagerImpl& Get();

  SpareRenderProcessHostManagerImpl(const SpareRenderProcessHostManagerImpl&) =
      delete;
  SpareRenderProcessHostManagerImpl& operator=(
      const SpareRenderProcessHostManagerImpl&) = delete;

  // Makes a spare for `browser_context` unless one exists; a spare of
  // another context goes.
  void WarmupSpare(BrowserContext* browser_context);
  // The spare, handed over, when it belongs to `browser_context` and suits
  // `site_instance`; else null and the spare stays.
  RenderProcessHost* MaybeTakeSpare(BrowserContext* browser_context,
                                    SiteInstanceImpl* site_instance);
  RenderProcessHost* GetSpare() const { return spare_; }
  void CleanupSpare();
  // Drops the spare when it belongs to `browser_context`.
  void CleanupSpareForBrowserContext(BrowserContext* browser_context);
  // Called by every host as it goes.
  void OnHostDestroyed(RenderProcessHost* host);

 private:
  SpareRenderProcessHostManagerImpl() = default;
  ~SpareRenderProcessHostManagerImpl() = default;

  RenderProcessHost* spare_ = nullptr;
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_SPARE_RENDER_PROCESS_HOST_MANAGER_IMPL_H_
