// Feeds arbitrary bytes as one command to a DevTools session with the
// ServiceWorker domain enabled and attached to a browser context that has
// registrations in two partitions. Every command gets exactly one
// response (nothing in the domain falls through), a JSON object with a
// result or an error of a known code; a push reaches a worker only with a
// success, and at most one worker.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json_reader.h"
#include "base/logging.h"
#include "base/values.h"
#include "content/browser/devtools/devtools_session.h"
#include "content/browser/devtools/protocol/service_worker_handler.h"
#include "content/browser/service_worker/service_worker_context_wrapper.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/test/test_browser_context.h"
#include "url/gurl.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    abort();
  }
}

bool IsKnownCode(int code) {
  switch (code) {
    case -32700:
    case -32600:
    case -32601:
    case -32602:
    case -32603:
    case -32000:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    logging::SetMinLogLevel(logging::LOGGING_FATAL);
    return true;
  }();
  (void)quiet;
  if (size > 1 << 16) {
    return 0;
  }
  const std::string_view command(reinterpret_cast<const char*>(data), size);

  content::TestBrowserContext context;
  content::ServiceWorkerRegistration* registrations[4];
  int slot = 0;
  for (const char* kestrel_id : {"p", ""}) {
    auto* partition = static_cast<content::StoragePartitionImpl*>(
        context.GetStoragePartitionForUrl(GURL("https://a.test"), kestrel_id));
    for (int64_t id : {1, -5}) {
      registrations[slot++] =
          partition->GetServiceWorkerContext()->AddRegistration(
              id, GURL("https://a.test/"), GURL("https://a.test/sw.js"));
    }
  }
  scoped_refptr<content::SiteInstanceImpl> page =
      content::SiteInstanceImpl::CreateForUrl(&context,
                                              GURL("https://page.test/"), "p");
  page->GetOrCreateProcess();

  content::DevToolsSession session;
  content::protocol::ServiceWorkerHandler handler;
  handler.Wire(&session);
  handler.SetRenderer(page->GetProcess()->GetID(), nullptr);
  Check(session.HandleCommand(R"({"id":0,"method":"ServiceWorker.enable"})") ==
        std::string(R"({"id":0,"result":{}})"));

  std::optional<std::string> response = session.HandleCommand(command);
  Check(response.has_value());
  Check(session.passed_on().empty());

  std::optional<base::Value::Dict> parsed =
      base::JSONReader::ReadDict(*response);
  Check(parsed.has_value());
  const base::Value::Dict* result = parsed->FindDict("result");
  const base::Value::Dict* error = parsed->FindDict("error");
  Check((result != nullptr) != (error != nullptr));
  if (result) {
    Check(result->empty());
    Check(parsed->FindInt("id").has_value());
  } else {
    const std::optional<int> code = error->FindInt("code");
    Check(code.has_value() && IsKnownCode(*code));
    Check(error->FindString("message") != nullptr);
  }

  size_t deliveries = 0;
  for (content::ServiceWorkerRegistration* registration : registrations) {
    deliveries += registration->push_events.size();
  }
  Check(deliveries <= 1);
  Check(deliveries == 0 || result != nullptr);
  return 0;
}
