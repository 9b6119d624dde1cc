#ifndef CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_DELEGATE_H_
#define CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_DELEGATE_H_

namespace content {

class WebContents;

// The embedder's side of a tab: what the contents tells its owner.
class WebContentsDelegate {
 public:
  virtual ~WebContentsDelegate() = default;

  // `source`'s notification source metadata or its third text was set.
  virtual void KestrelWebContentsTextChanged(WebContents* source) {}
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_DELEGATE_H_
