#ifndef CONTENT_PUBLIC_COMMON_CONTENT_CLIENT_H_
#define CONTENT_PUBLIC_COMMON_CONTENT_CLIENT_H_

namespace content {

class ContentBrowserClient;

// The embedder's hooks into the content layer. Until the embedder sets its
// browser client, the content layer's default one answers.
class ContentClient {
 public:
  ContentBrowserClient* browser() { return browser_; }

 private:
  friend ContentBrowserClient* SetBrowserClientForTesting(
      ContentBrowserClient* browser);
  friend ContentClient* GetContentClient();

  ContentBrowserClient* browser_ = nullptr;
};

ContentClient* GetContentClient();

// Replaces the browser client (null restores the default one) and returns
// the one it replaced.
ContentBrowserClient* SetBrowserClientForTesting(ContentBrowserClient* browser);

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_CONTENT_CLIENT_H_
