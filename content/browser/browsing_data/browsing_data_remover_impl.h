#ifndef CONTENT_BROWSER_BROWSING_DATA_BROWSING_DATA_REMOVER_IMPL_H_
#define CONTENT_BROWSER_BROWSING_DATA_BROWSING_DATA_REMOVER_IMPL_H_

namespace content {

class BrowserContext;
class StoragePartition;

// Removes a browser context's browsing data; here only the choice of the
// partition it clears.
class BrowsingDataRemoverImpl {
 public:
  explicit BrowsingDataRemoverImpl(BrowserContext* browser_context);
  BrowsingDataRemoverImpl(const BrowsingDataRemoverImpl&) = delete;
  BrowsingDataRemoverImpl& operator=(const BrowsingDataRemoverImpl&) = delete;
  ~BrowsingDataRemoverImpl();

  // The partition it clears: the profile's ordinary one.
  StoragePartition* GetStoragePartition();

 private:
  BrowserContext* const browser_context_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_BROWSING_DATA_BROWSING_DATA_REMOVER_IMPL_H_
