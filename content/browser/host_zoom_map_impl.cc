/*
 * Finds the zoom level for a frame's page from levels held in memory. A frame id is first turned
 * into its committed URL; then the fixed level of UI extension pages, the frame's temporary level
 * and the stored levels are tried in that order. Setters only change the stored values and notify
 * nobody, so a new level takes effect at the next lookup.
 */
#include "content/browser/host_zoom_map_impl.h"

#include "base/check.h"
#include "content/public/common/url_constants.h"
#include "extensions/common/kestrel_ui_extension.h"

namespace content {

namespace {

// The host, or the whole URL for one without a host.
std::string GetHostOrSpecFromURL(const GURL& url) {
  // For example, "about:blank" has no host, so the whole text serves as the key. The possibly
  // invalid form is used because the URL may be empty.
  return url.has_host() ? url.host() : url.possibly_invalid_spec();
}

}  // namespace

HostZoomMapImpl::HostZoomMapImpl(const CommittedFrames* frames)
    : frames_(frames) {
  DCHECK(frames_);
}

HostZoomMapImpl::~HostZoomMapImpl() = default;

double HostZoomMapImpl::GetDefaultZoomLevel() const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return default_zoom_level_;
}

void HostZoomMapImpl::SetDefaultZoomLevel(double level) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  default_zoom_level_ = level;
}

void HostZoomMapImpl::SetZoomLevelForHost(const std::string& host,
                                          double level) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  host_zoom_levels_[host] = level;
}

void HostZoomMapImpl::SetZoomLevelForHostAndScheme(const std::string& scheme,
                                                   const std::string& host,
                                                   double level) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  scheme_host_zoom_levels_[scheme][host] = level;
}

double HostZoomMapImpl::GetZoomLevelForHostAndScheme(
    const std::string& scheme,
    const std::string& host) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto scheme_it = scheme_host_zoom_levels_.find(scheme);
  // A known scheme without this host still falls through to the host map. With 0.75 stored for
  // https and a.test, and 0.5 for a.test alone, https gets 0.75 and http gets 0.5.
  if (scheme_it != scheme_host_zoom_levels_.end()) {
    auto host_it = scheme_it->second.find(host);
    if (host_it != scheme_it->second.end())
      return host_it->second;
  }
  auto host_it = host_zoom_levels_.find(host);
  if (host_it != host_zoom_levels_.end())
    return host_it->second;
  return default_zoom_level_;
}

void HostZoomMapImpl::SetTemporaryZoomLevel(const GlobalRenderFrameHostId& id,
                                            double level) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Keyed by frame, not by page, so the level stays when the frame navigates, until it is cleared.
  temporary_zoom_levels_[id] = level;
}

void HostZoomMapImpl::ClearTemporaryZoomLevel(
    const GlobalRenderFrameHostId& id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  temporary_zoom_levels_.erase(id);
}

bool HostZoomMapImpl::UsesTemporaryZoomLevel(
    const GlobalRenderFrameHostId& id) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return temporary_zoom_levels_.count(id) > 0;
}

double HostZoomMapImpl::GetZoomLevelForFrame(
    const GlobalRenderFrameHostId& id) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const GURL url = GetURLForFrame(id);
  // The UI extension lays its pages out for 100 per cent.
  if (extensions::IsUiExtensionFixedZoomPage(url.possibly_invalid_spec()))
    return 0.0;

  auto temporary = temporary_zoom_levels_.find(id);
  if (temporary != temporary_zoom_levels_.end())
    return temporary->second;
  return GetZoomLevelForHostAndScheme(url.scheme(), GetHostOrSpecFromURL(url));
}

GURL HostZoomMapImpl::GetURLForFrame(const GlobalRenderFrameHostId& id) const {
  const CommittedFrames::Entry* entry = frames_->Find(id);
  if (!entry)
    return GURL();
  // Checked before the entry's own URL is used, so a UI page that failed to load does not get the
  // fixed level.
  if (entry->is_error_page)
    return GURL(kUnreachableWebDataURL);
  return entry->url;
}

}  // namespace content
