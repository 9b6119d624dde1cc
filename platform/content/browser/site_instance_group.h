#ifndef CONTENT_BROWSER_SITE_INSTANCE_GROUP_H_
#define CONTENT_BROWSER_SITE_INSTANCE_GROUP_H_

namespace content {

// Site instances of one browsing instance that share a process. The site
// model only passes groups along; its lookups keep no state in them.
class SiteInstanceGroup {
 public:
  SiteInstanceGroup() = default;
  SiteInstanceGroup(const SiteInstanceGroup&) = delete;
  SiteInstanceGroup& operator=(const SiteInstanceGroup&) = delete;
};

}  // namespace content

#endif  // CONTENT_BROWSER_SITE_INSTANCE_GROUP_H_
