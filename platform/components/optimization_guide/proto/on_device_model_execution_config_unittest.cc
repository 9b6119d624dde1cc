/*
 * Checks the wire form from both sides: what SerializeAsString writes must parse back to an equal
 * message, and damaged bytes must be refused with the target emptied. Both tests start from
 * SampleConfig, which fills every field of the configuration.
 */
#include "components/optimization_guide/proto/on_device_model_execution_config.pb.h"

#include <string>

#include "gtest/gtest.h"

namespace optimization_guide::proto {
namespace {

OnDeviceModelExecutionFeatureConfig SampleConfig() {
  OnDeviceModelExecutionFeatureConfig config;
  config.feature = 8;
  config.input_config.request_base_name = "pkg.Request";
  StringSubstitution substitution;
  substitution.string_template = "%s%s%s";
  SubstitutionArgument raw;
  raw.raw_string = "Text:\n";
  // Set but empty, to catch an encoder that drops empty strings and so loses the argument's kind.
  SubstitutionArgument empty_raw;
  empty_raw.raw_string = "";
  SubstitutionArgument field;
  field.proto_field = ProtoField{{3, 1, 2}};
  substitution.substitutions = {raw, field, empty_raw};
  config.input_config.execute_substitutions.push_back(substitution);
  config.output_config.proto_type = "pkg.Response";
  config.output_config.proto_field.tag_numbers = {1};
  return config;
}

TEST(OnDeviceModelExecutionConfigTest, RoundTrip) {
  const OnDeviceModelExecutionFeatureConfig config = SampleConfig();
  OnDeviceModelExecutionFeatureConfig parsed;
  ASSERT_TRUE(parsed.ParseFromString(config.SerializeAsString()));
  EXPECT_EQ(parsed, config);
  // An empty raw string stays a raw string, not an absent argument.
  const SubstitutionArgument& last =
      parsed.input_config.execute_substitutions[0].substitutions[2];
  ASSERT_TRUE(last.raw_string.has_value());
  EXPECT_FALSE(last.proto_field.has_value());

  // Covers sign-extended ten-byte varints and the upper end of the int32_t range. `parsed` still
  // holds the sample, so equality also shows that parsing replaces old contents.
  OnDeviceModelExecutionFeatureConfig negative;
  negative.feature = -5;
  negative.output_config.proto_field.tag_numbers = {-1, 2147483647};
  ASSERT_TRUE(parsed.ParseFromString(negative.SerializeAsString()));
  EXPECT_EQ(parsed, negative);

  ASSERT_TRUE(parsed.ParseFromString(""));
  EXPECT_EQ(parsed, OnDeviceModelExecutionFeatureConfig());
}

TEST(OnDeviceModelExecutionConfigTest, MalformedInputLeavesEmptyMessage) {
  const std::string good = SampleConfig().SerializeAsString();
  // Explicit lengths are given because some of the inputs contain zero bytes, where a plain
  // literal would end. The seventh case has a varint that runs past ten bytes, and the last one
  // encodes 2^32.
  const std::string cases[] = {
      good.substr(0, good.size() - 1),     // cut short
      good + std::string("\x08", 1),       // a tag without its value
      good + std::string("\x20\x01", 2),   // unknown field 4
      std::string("\x0a\x00", 2),          // feature with the wrong wire type
      std::string("\x00\x01", 2),          // field number 0
      std::string("\x12\x05\x0a\x01", 4),  // length past the end
      std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12),
      std::string("\x08\x80\x80\x80\x80\x10", 6),  // above INT32_MAX
  };
  for (const std::string& data : cases) {
    // Starts from a filled message, so that a parse which fails without clearing it would be
    // noticed.
    OnDeviceModelExecutionFeatureConfig parsed = SampleConfig();
    EXPECT_FALSE(parsed.ParseFromString(data));
    EXPECT_EQ(parsed, OnDeviceModelExecutionFeatureConfig());
  }
}

}  // namespace
}  // namespace optimization_guide::proto
