#ifndef CONTENT_BROWSER_WEB_EXPOSED_ISOLATION_INFO_H_
#define CONTENT_BROWSER_WEB_EXPOSED_ISOLATION_INFO_H_

#include <optional>
#include <ostream>
#include <string>

#include "url/origin.h"

namespace content {

// Whether a browsing context group is cross-origin isolated, and if so for
// which origin and partition id. The isolated forms always hold an id,
// possibly the empty one; the non-isolated form holds neither origin nor
// id.
class WebExposedIsolationInfo {
 public:
  static WebExposedIsolationInfo CreateNonIsolated();
  static WebExposedIsolationInfo CreateIsolated(const url::Origin& origin,
                                                const std::string& kestrel_id);
  static WebExposedIsolationInfo CreateIsolatedApplication(
      const url::Origin& origin,
      const std::string& kestrel_id);

  // Absent is compatible with anything; present ones must be equal.
  static bool AreCompatible(const WebExposedIsolationInfo& a,
                            const WebExposedIsolationInfo& b);
  static bool AreCompatible(const std::optional<WebExposedIsolationInfo>& a,
                            const WebExposedIsolationInfo& b);
  static bool AreCompatible(const WebExposedIsolationInfo& a,
                            const std::optional<WebExposedIsolationInfo>& b);
  static bool AreCompatible(const std::optional<WebExposedIsolationInfo>& a,
                            const std::optional<WebExposedIsolationInfo>& b);

  WebExposedIsolationInfo(const WebExposedIsolationInfo&);
  WebExposedIsolationInfo& operator=(const WebExposedIsolationInfo&);
  ~WebExposedIsolationInfo();

  bool is_isolated() const { return origin_.has_value(); }
  bool is_isolated_application() const { return isolated_application_; }
  // Isolated forms only.
  const url::Origin& origin() const;
  // Absent for the non-isolated form.
  const std::optional<std::string>& kestrel_id() const { return kestrel_id_; }

  // Origins, isolated-application flags and ids.
  bool operator==(const WebExposedIsolationInfo& other) const;
  // Non-isolated first, then by the isolated-application flag and the
  // origin; the id plays no part.
  bool operator<(const WebExposedIsolationInfo& other) const;

 private:
  // Not isolated.
  WebExposedIsolationInfo();
  WebExposedIsolationInfo(const url::Origin& origin,
                          const std::string& kestrel_id,
                          bool isolated_application);

  std::optional<url::Origin> origin_;
  std::optional<std::string> kestrel_id_;
  bool isolated_application_ = false;
};

std::ostream& operator<<(std::ostream& out,
                         const WebExposedIsolationInfo& info);

}  // namespace content

#endif  // CONTENT_BROWSER_WEB_EXPOSED_ISOLATION_INFO_H_
