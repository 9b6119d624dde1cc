#ifndef CONTENT_BROWSER_HOST_ZOOM_MAP_IMPL_H_
#define CONTENT_BROWSER_HOST_ZOOM_MAP_IMPL_H_

#include <map>
#include <string>

#include "base/sequence_checker.h"
#include "content/browser/renderer_host/committed_frames.h"
#include "content/public/browser/global_routing_id.h"
#include "url/gurl.h"

namespace content {

// The zoom levels of a browser context's pages: a temporary level per
// frame, then levels stored per scheme and host, per host, and a default.
// Zoom level 0 is 100 per cent. Used on the UI thread only.
class HostZoomMapImpl {
 public:
  // `frames` gives each frame's last committed URL; it must outlive the
  // map.
  explicit HostZoomMapImpl(const CommittedFrames* frames);
  HostZoomMapImpl(const HostZoomMapImpl&) = delete;
  HostZoomMapImpl& operator=(const HostZoomMapImpl&) = delete;
  ~HostZoomMapImpl();

  double GetDefaultZoomLevel() const;
  void SetDefaultZoomLevel(double level);
  void SetZoomLevelForHost(const std::string& host, double level);
  void SetZoomLevelForHostAndScheme(const std::string& scheme,
                                    const std::string& host,
                                    double level);
  // The level stored for the scheme and host, else for the host, else the
  // default.
  double GetZoomLevelForHostAndScheme(const std::string& scheme,
                                      const std::string& host) const;

  void SetTemporaryZoomLevel(const GlobalRenderFrameHostId& id, double level);
  void ClearTemporaryZoomLevel(const GlobalRenderFrameHostId& id);
  bool UsesTemporaryZoomLevel(const GlobalRenderFrameHostId& id) const;

  // The zoom level of the page in the frame `id`. The built-in UI
  // extension's panel, tab and options pages always show at level 0.
  double GetZoomLevelForFrame(const GlobalRenderFrameHostId& id) const;

 private:
  // The frame's last committed URL; the engine's error page URL for an
  // error page, and an empty URL for a frame that committed nothing.
  GURL GetURLForFrame(const GlobalRenderFrameHostId& id) const;

  SEQUENCE_CHECKER(sequence_checker_);
  const CommittedFrames* const frames_;
  double default_zoom_level_ = 0.0;
  std::map<std::string, double, std::less<>> host_zoom_levels_;
  std::map<std::string, std::map<std::string, double, std::less<>>, std::less<>>
      scheme_host_zoom_levels_;
  std::map<GlobalRenderFrameHostId, double> temporary_zoom_levels_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_HOST_ZOOM_MAP_IMPL_H_
