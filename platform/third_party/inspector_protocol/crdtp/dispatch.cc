/*
 * Factories for the outcomes a command handler can report. Each pairs one fixed code with a
 * message through the private constructor, so callers cannot make up other codes. Success and
 * fall-through carry no message.
 */
#include "third_party/inspector_protocol/crdtp/dispatch.h"

namespace crdtp {

// static
DispatchResponse DispatchResponse::Success() {
  return DispatchResponse(DispatchCode::SUCCESS, "");
}

// static
DispatchResponse DispatchResponse::FallThrough() {
  // Neither a success nor an error: IsSuccess() and IsError() are both false for it, so a caller
  // has to test IsFallThrough() as well.
  return DispatchResponse(DispatchCode::FALL_THROUGH, "");
}

// static
DispatchResponse DispatchResponse::ParseError(std::string_view message) {
  return DispatchResponse(DispatchCode::PARSE_ERROR, message);
}

// static
DispatchResponse DispatchResponse::InvalidRequest(std::string_view message) {
  return DispatchResponse(DispatchCode::INVALID_REQUEST, message);
}

// static
DispatchResponse DispatchResponse::MethodNotFound(std::string_view message) {
  return DispatchResponse(DispatchCode::METHOD_NOT_FOUND, message);
}

// static
DispatchResponse DispatchResponse::InvalidParams(std::string_view message) {
  return DispatchResponse(DispatchCode::INVALID_PARAMS, message);
}

// static
DispatchResponse DispatchResponse::InternalError() {
  return DispatchResponse(DispatchCode::INTERNAL_ERROR, "Internal error");
}

// static
DispatchResponse DispatchResponse::ServerError(std::string_view message) {
  return DispatchResponse(DispatchCode::SERVER_ERROR, message);
}

}  // namespace crdtp
