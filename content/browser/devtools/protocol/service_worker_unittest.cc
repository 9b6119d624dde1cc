// The generated parameter table of ServiceWorker.deliverPushMessage and the
// deserializer that reads it.
#include "content/browser/devtools/protocol/service_worker.h"

#include <string>
#include <vector>

#include "base/json/json_reader.h"
#include "gtest/gtest.h"

namespace content::protocol::ServiceWorker {
namespace {

// Pins the generated order of fields and commands, so a change in the protocol definition that
// adds, renames or relaxes a field shows up here.
TEST(ServiceWorkerProtocolTest, FieldTableIsSortedAndAllMandatory) {
  std::vector<std::string> names;
  for (const auto& field : DeliverPushMessageFields()) {
    names.emplace_back(field.name);
    EXPECT_FALSE(field.is_optional) << field.name;
  }
  // Byte order: upper-case letters sort before lower-case ones.
  EXPECT_EQ((std::vector<std::string>{"data", "kestrelPartitionId", "origin",
                                      "registrationId"}),
            names);
  // One bit per mandatory field: four fields give binary 1111, which is 15. An optional field
  // would leave its bit clear.
  EXPECT_EQ(15u, GetDeliverPushMessageDescriptor().mandatory_field_mask());

  std::vector<std::string> commands;
  for (std::string_view command : CommandNames()) {
    commands.emplace_back(command);
  }
  EXPECT_EQ(
      (std::vector<std::string>{"deliverPushMessage", "disable", "enable"}),
      commands);
}

TEST(ServiceWorkerProtocolTest, Deserialize) {
  struct Case {
    const char* params;
    const char* errors;
  };
  // Empty strings count as present. Unknown keys are ignored whatever their type, and since names
  // are case-sensitive, "Origin" with a number is just such a key. A null is present but of the
  // wrong type, so it gives "string value expected" rather than "value expected".
  const Case kCases[] = {
      {R"({"kestrelPartitionId":"p","origin":"o","registrationId":"1",)"
       R"("data":"d"})",
       ""},
      {R"({"kestrelPartitionId":"","origin":"","registrationId":"",)"
       R"("data":"","extra":1,"Origin":2})",
       ""},
      {R"({"origin":"o","registrationId":"1","data":"d"})",
       "kestrelPartitionId: value expected"},
      {R"({"kestrelPartitionId":7,"origin":"o","registrationId":"1",)"
       R"("data":null})",
       "data: string value expected; kestrelPartitionId: string value "
       "expected"},
      {"{}",
       "data: value expected; kestrelPartitionId: value expected; origin: "
       "value expected; registrationId: value expected"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.params);
    std::optional<base::Value::Dict> params =
        base::JSONReader::ReadDict(c.params);
    ASSERT_TRUE(params);
    DeliverPushMessageParams parsed;
    crdtp::DeserializerState state;
    // An empty expected text stands for success, so the result must be true exactly when no error
    // is listed.
    EXPECT_EQ(!*c.errors, GetDeliverPushMessageDescriptor().Deserialize(
                              &*params, &parsed, &state));
    EXPECT_EQ(c.errors, state.ErrorMessage());
  }

  DeliverPushMessageParams parsed;
  crdtp::DeserializerState state;
  // Absent params behave like an empty object: each of the four mandatory fields is reported as
  // missing.
  EXPECT_FALSE(
      GetDeliverPushMessageDescriptor().Deserialize(nullptr, &parsed, &state));
  EXPECT_EQ(4u, state.errors().size());

  std::optional<base::Value::Dict> params = base::JSONReader::ReadDict(
      R"({"kestrelPartitionId":"p","origin":"https://a.test",)"
      R"("registrationId":"-5","data":"x\u0000y"})");
  ASSERT_TRUE(params);
  // A fresh state, because the one above already holds four errors.
  crdtp::DeserializerState ok_state;
  ASSERT_TRUE(GetDeliverPushMessageDescriptor().Deserialize(&*params, &parsed,
                                                            &ok_state));
  EXPECT_EQ("p", parsed.kestrel_partition_id);
  EXPECT_EQ("https://a.test", parsed.origin);
  EXPECT_EQ("-5", parsed.registration_id);
  // The length of 3 keeps the comparison from stopping at the embedded NUL.
  EXPECT_EQ(std::string("x\0y", 3), parsed.data);
}

}  // namespace
}  // namespace content::protocol::ServiceWorker
