/*
 * Takes a command through a chain of checks (JSON, object, id, method, params, known command) and
 * answers with an error at the first that fails. A command that passes goes to the dispatcher
 * registered for its domain, whose response decides between a success message, an error and
 * passing the text on. Errors carry the id once it has been read, so a client can match them to
 * its command.
 */
#include "content/browser/devtools/devtools_session.h"

#include <utility>

#include "base/check.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"

namespace content {
namespace {

std::string Serialize(const base::Value::Dict& message) {
  std::string json;
  // Written outside the DCHECK, whose condition is not evaluated in builds without DCHECKs.
  const bool written = base::JSONWriter::Write(message, &json);
  DCHECK(written);
  return json;
}

// {"id": .., "error": {"code": .., "message": .., "data": ..}}, without the
// id when the command had none that could be read.
std::string ErrorResponse(std::optional<int> call_id,
                          const crdtp::DispatchResponse& response,
                          const std::string& data) {
  base::Value::Dict error;
  error.Set("code", static_cast<int>(response.Code()));
  error.Set("message", response.Message());
  if (!data.empty()) {
    error.Set("data", data);
  }
  base::Value::Dict message;
  if (call_id) {
    message.Set("id", *call_id);
  }
  message.Set("error", std::move(error));
  return Serialize(message);
}

}  // namespace

DevToolsSession::DevToolsSession() = default;

DevToolsSession::~DevToolsSession() = default;

void DevToolsSession::AddDomain(std::string_view domain,
                                DomainDispatcher* dispatcher) {
  // Adding a domain again replaces its dispatcher. The pointer is not owned.
  domains_[std::string(domain)] = dispatcher;
}

std::optional<std::string> DevToolsSession::HandleCommand(
    std::string_view message) {
  std::optional<base::Value> parsed = base::JSONReader::Read(message);
  if (!parsed) {
    return ErrorResponse(
        std::nullopt,
        crdtp::DispatchResponse::ParseError("Message must be in JSON format"),
        "");
  }
  const base::Value::Dict* command = parsed->GetIfDict();
  if (!command) {
    return ErrorResponse(
        std::nullopt,
        crdtp::DispatchResponse::InvalidRequest("Message must be an object"),
        "");
  }
  const std::optional<int> call_id = command->FindInt("id");
  if (!call_id) {
    return ErrorResponse(std::nullopt,
                         crdtp::DispatchResponse::InvalidRequest(
                             "Message must have integer 'id' property"),
                         "");
  }
  const std::string* method = command->FindString("method");
  if (!method) {
    return ErrorResponse(call_id,
                         crdtp::DispatchResponse::InvalidRequest(
                             "Message must have string 'method' property"),
                         "");
  }
  const base::Value::Dict* params = nullptr;
  // Absent params stay null and are accepted, while params of another type, even a JSON null, are
  // an error.
  if (const base::Value* value = command->Find("params")) {
    params = value->GetIfDict();
    if (!params) {
      return ErrorResponse(
          call_id, crdtp::DispatchResponse::InvalidParams("Invalid parameters"),
          "params: object expected");
    }
  }

  // Splits at the first dot, so "Network.enable" gives "Network" and "enable". A name without a
  // dot leaves `dispatcher` null and ends as method not found.
  const size_t dot = method->find('.');
  DomainDispatcher* dispatcher = nullptr;
  std::string_view command_name;
  if (dot != std::string::npos) {
    auto it = domains_.find(std::string_view(*method).substr(0, dot));
    command_name = std::string_view(*method).substr(dot + 1);
    // An unknown domain and an unknown command in a known domain get the same answer, and Dispatch
    // sees only names that HasCommand accepted.
    if (it != domains_.end() && it->second->HasCommand(command_name)) {
      dispatcher = it->second;
    }
  }
  if (!dispatcher) {
    return ErrorResponse(call_id,
                         crdtp::DispatchResponse::MethodNotFound(
                             "'" + *method + "' wasn't found"),
                         "");
  }

  std::string error_data;
  // `command_name` and `params` point into `parsed`, so they are valid only during this call.
  const crdtp::DispatchResponse response =
      dispatcher->Dispatch(command_name, params, &error_data);
  if (response.IsFallThrough()) {
    // Keeps the original text, not a rewritten form, and returns no response.
    passed_on_.emplace_back(message);
    return std::nullopt;
  }
  if (response.IsError()) {
    return ErrorResponse(call_id, response, error_data);
  }
  base::Value::Dict success;
  success.Set("id", *call_id);
  // Success carries an empty result object, as Dispatch has no way to return values.
  success.Set("result", base::Value::Dict());
  return Serialize(success);
}

}  // namespace content
