#ifndef CONTENT_BROWSER_SITE_URL_COMPUTATION_H_
#define CONTENT_BROWSER_SITE_URL_COMPUTATION_H_

#include "url/gurl.h"

namespace content {

// The site of `url`: "scheme://host/" with the host cut to its last two
// labels (the whole host for IP literals and one-label hosts), the port,
// user info, path, query and ref dropped; "scheme:" for URLs without a
// host; empty for an empty or invalid URL. Public suffixes are not known
// here.
GURL ComputeSiteUrl(const GURL& url);

}  // namespace content

#endif  // CONTENT_BROWSER_SITE_URL_COMPUTATION_H_
