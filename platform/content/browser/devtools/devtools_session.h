#ifndef CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_SESSION_H_
#define CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_SESSION_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/values.h"
#include "third_party/inspector_protocol/crdtp/dispatch.h"

namespace content {

// One DevTools client's session: takes a command as JSON text
// ({"id": <integer>, "method": "Domain.command", "params": {...}}), hands
// it to its domain's dispatcher and answers with the response's JSON text.
// UI thread only.
class DevToolsSession {
 public:
  // One domain's generated dispatcher.
  class DomainDispatcher {
   public:
    virtual ~DomainDispatcher() = default;
    // Whether `command` is in the domain's command table.
    virtual bool HasCommand(std::string_view command) const = 0;
    // Runs `command` with `params` (null for none). A parameter error may
    // put the parser's error list into `error_data`.
    virtual crdtp::DispatchResponse Dispatch(std::string_view command,
                                             const base::Value::Dict* params,
                                             std::string* error_data) = 0;
  };

  DevToolsSession();
  DevToolsSession(const DevToolsSession&) = delete;
  DevToolsSession& operator=(const DevToolsSession&) = delete;
  ~DevToolsSession();

  // `dispatcher` must outlive the session.
  void AddDomain(std::string_view domain, DomainDispatcher* dispatcher);

  // The response to `message`, or none when the command fell through and
  // was passed on (see passed_on()).
  std::optional<std::string> HandleCommand(std::string_view message);

  // The commands that fell through, as they came.
  const std::vector<std::string>& passed_on() const { return passed_on_; }

 private:
  std::map<std::string, DomainDispatcher*, std::less<>> domains_;
  std::vector<std::string> passed_on_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_SESSION_H_
