#ifndef THIRD_PARTY_INSPECTOR_PROTOCOL_CRDTP_DISPATCH_H_
#define THIRD_PARTY_INSPECTOR_PROTOCOL_CRDTP_DISPATCH_H_

#include <string>
#include <string_view>

namespace crdtp {

// The protocol's response codes: JSON-RPC's, and two of the protocol's own.
enum class DispatchCode {
  SUCCESS = 1,
  // The command is passed on to whoever handles it next.
  FALL_THROUGH = 2,
  PARSE_ERROR = -32700,
  INVALID_REQUEST = -32600,
  METHOD_NOT_FOUND = -32601,
  INVALID_PARAMS = -32602,
  INTERNAL_ERROR = -32603,
  SERVER_ERROR = -32000,
};

// What a command handler answers.
class DispatchResponse {
 public:
  static DispatchResponse Success();
  static DispatchResponse FallThrough();
  static DispatchResponse ParseError(std::string_view message);
  static DispatchResponse InvalidRequest(std::string_view message);
  static DispatchResponse MethodNotFound(std::string_view message);
  static DispatchResponse InvalidParams(std::string_view message);
  static DispatchResponse InternalError();
  static DispatchResponse ServerError(std::string_view message);

  DispatchCode Code() const { return code_; }
  const std::string& Message() const { return message_; }
  bool IsSuccess() const { return code_ == DispatchCode::SUCCESS; }
  bool IsFallThrough() const { return code_ == DispatchCode::FALL_THROUGH; }
  bool IsError() const { return !IsSuccess() && !IsFallThrough(); }

 private:
  DispatchResponse(DispatchCode code, std::string_view message)
      : code_(code), message_(message) {}

  DispatchCode code_;
  std::string message_;
};

}  // namespace crdtp

#endif  // THIRD_PARTY_INSPECTOR_PROTOCOL_CRDTP_DISPATCH_H_
