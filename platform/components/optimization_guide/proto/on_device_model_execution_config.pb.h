#ifndef COMPONENTS_OPTIMIZATION_GUIDE_PROTO_ON_DEVICE_MODEL_EXECUTION_CONFIG_PB_H_
#define COMPONENTS_OPTIMIZATION_GUIDE_PROTO_ON_DEVICE_MODEL_EXECUTION_CONFIG_PB_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The execution configuration of an on-device use case: how a request
// message becomes the model's input text and where the answer goes in the
// response message. Serialized in the protocol-buffer wire form.
namespace optimization_guide::proto {

// A field of a message, as the field numbers from the outermost message
// inwards.
struct ProtoField {
  std::vector<int32_t> tag_numbers;

  friend bool operator==(const ProtoField&, const ProtoField&) = default;
};

// One argument of a string template: a fixed text or a request field (at
// most one of them; the wire form keeps the last one given).
struct SubstitutionArgument {
  std::optional<std::string> raw_string;
  std::optional<ProtoField> proto_field;

  friend bool operator==(const SubstitutionArgument&,
                         const SubstitutionArgument&) = default;
};

// A template whose "%s" marks take the arguments in order.
struct StringSubstitution {
  std::string string_template;
  std::vector<SubstitutionArgument> substitutions;

  friend bool operator==(const StringSubstitution&,
                         const StringSubstitution&) = default;
};

struct OnDeviceModelExecutionInputConfig {
  // The request message type, by its full name.
  std::string request_base_name;
  std::vector<StringSubstitution> execute_substitutions;

  friend bool operator==(const OnDeviceModelExecutionInputConfig&,
                         const OnDeviceModelExecutionInputConfig&) = default;
};

struct OnDeviceModelExecutionOutputConfig {
  // The response message type, by its full name.
  std::string proto_type;
  // Where the model's answer goes in the response.
  ProtoField proto_field;

  friend bool operator==(const OnDeviceModelExecutionOutputConfig&,
                         const OnDeviceModelExecutionOutputConfig&) = default;
};

struct OnDeviceModelExecutionFeatureConfig {
  int32_t feature = 0;
  OnDeviceModelExecutionInputConfig input_config;
  OnDeviceModelExecutionOutputConfig output_config;

  std::string SerializeAsString() const;
  // Replaces this message with the one in `data`. On failure (a malformed
  // or unknown field) the message is left empty and false is returned.
  bool ParseFromString(std::string_view data);

  friend bool operator==(const OnDeviceModelExecutionFeatureConfig&,
                         const OnDeviceModelExecutionFeatureConfig&) = default;
};

}  // namespace optimization_guide::proto

#endif  // COMPONENTS_OPTIMIZATION_GUIDE_PROTO_ON_DEVICE_MODEL_EXECUTION_CONFIG_PB_H_
