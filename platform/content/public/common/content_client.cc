/*
 * Keeps one ContentClient for the whole process, built on first use and never deleted, and swaps
 * the browser client that callers read through it.
 */
#include "content/public/common/content_client.h"

#include "content/public/browser/content_browser_client.h"

namespace content {
namespace {

ContentBrowserClient* DefaultBrowserClient() {
  static ContentBrowserClient* client = new ContentBrowserClient;
  return client;
}

}  // namespace

ContentClient* GetContentClient() {
  static ContentClient* content_client = [] {
    ContentClient* created = new ContentClient;
    created->browser_ = DefaultBrowserClient();
    return created;
  }();
  return content_client;
}

ContentBrowserClient* SetBrowserClientForTesting(
    ContentBrowserClient* browser) {
  ContentClient* content_client = GetContentClient();
  // Read before the overwrite, since a caller needs it to undo the swap.
  ContentBrowserClient* previous = content_client->browser_;
  content_client->browser_ = browser ? browser : DefaultBrowserClient();
  return previous;
}

}  // namespace content
