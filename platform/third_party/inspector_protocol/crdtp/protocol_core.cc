/*
 * Gathers the errors found while protocol parameters are read, joins them into one text, and reads
 * string values, reporting a wrong type to the same collector.
 */
#include "third_party/inspector_protocol/crdtp/protocol_core.h"

namespace crdtp {

void DeserializerState::AddError(std::string_view field,
                                 std::string_view message) {
  errors_.push_back({std::string(field), std::string(message)});
}

std::string DeserializerState::ErrorMessage() const {
  std::string text;
  for (const Error& error : errors_) {
    // Empty only before the first error, as each one adds at least ": ".
    if (!text.empty()) {
      text += "; ";
    }
    text += error.field + ": " + error.message;
  }
  return text;
}

bool DeserializeString(const base::Value& value,
                       std::string* out,
                       DeserializerState* state) {
  const std::string* text = value.GetIfString();
  if (!text) {
    state->AddFieldError("string value expected");
    return false;
  }
  *out = *text;
  return true;
}

}  // namespace crdtp
