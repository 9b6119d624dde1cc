/*
 * Picks the partition to clear by asking the browser context for the one with the empty id, which
 * creates it if it does not exist yet.
 */
#include "content/browser/browsing_data/browsing_data_remover_impl.h"

#include "base/check.h"
#include "content/public/browser/browser_context.h"

namespace content {

BrowsingDataRemoverImpl::BrowsingDataRemoverImpl(
    BrowserContext* browser_context)
    : browser_context_(browser_context) {
  DCHECK(browser_context_);
}

BrowsingDataRemoverImpl::~BrowsingDataRemoverImpl() = default;

StoragePartition* BrowsingDataRemoverImpl::GetStoragePartition() {
  return browser_context_->GetDefaultStoragePartitionForId("");
}

}  // namespace content
