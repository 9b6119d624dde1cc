#ifndef CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_H_
#define CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_H_

#include <memory>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "content/public/browser/site_instance.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;
class NavigationController;

// A tab's contents: its frames, their site instances and navigation
// history. UI thread only.
class WebContents {
 public:
  struct CreateParams {
    explicit CreateParams(BrowserContext* context,
                          scoped_refptr<SiteInstance> site = nullptr);
    CreateParams(const CreateParams&);
    ~CreateParams();

    BrowserContext* browser_context;
    // The first site instance; without one, a new one is made from the
    // partition id and the URL below.
    scoped_refptr<SiteInstance> site_instance;
    // The partition id of the new contents when no site instance is given.
    std::string kestrel_id;
    // The URL the contents is made for (a new window's target URL).
    GURL url;
  };

  static std::unique_ptr<WebContents> Create(const CreateParams& params);

  virtual ~WebContents() = default;

  virtual BrowserContext* GetBrowserContext() = 0;
  // The partition id of the primary main frame's current site instance;
  // the contents must have a main frame.
  virtual const std::string& GetKestrelId() = 0;
  virtual SiteInstance* GetSiteInstance() = 0;
  virtual NavigationController& GetController() = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_H_
