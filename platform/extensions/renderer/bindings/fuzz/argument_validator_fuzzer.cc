// Arbitrary values through the checks of calls, callback values and event
// values of every namespace in the generated schema tables.
//
// The first byte picks a namespace of the two tables, the second a member
// (its functions, then its events), the third how the values are checked
// (bit 0 and 1: a call, a callback's values or an event's values; bit 2: a
// callback comes last; bit 3: the context has promises; bit 4: strings
// that start with "b:" become byte buffers). The rest is JSON: a list of
// values, or any other value as the one value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/check.h"
#include "base/json/json_reader.h"
#include "base/values.h"
#include "didive/common/extensions/api/generated_schemas.h"
#include "extensions/common/api/generated_schemas.h"
#include "extensions/common/extension_api.h"
#include "extensions/renderer/bindings/api_binding.h"
#include "extensions/renderer/bindings/api_signature.h"

using extensions::APISignature;
using extensions::APITypeReferenceMap;
using extensions::CallArgument;
using extensions::ExtensionAPI;

namespace extensions {
namespace {

std::string_view NamespaceAt(size_t index) {
  auto main = didive_api::GeneratedSchemaTable();
  auto layer = api::GeneratedSchemaTable();
  index %= main.size() + layer.size();
  return index < main.size() ? main[index].name
                             : layer[index - main.size()].name;
}

// Strings that start with "b:" become their bytes after the prefix.
void MakeBlobs(base::Value& value) {
  if (const std::string* text = value.GetIfString()) {
    if (text->starts_with("b:")) {
      value =
          base::Value(base::Value::BlobStorage(text->begin() + 2, text->end()));
    }
  } else if (base::Value::List* list = value.GetIfList()) {
    for (base::Value& item : *list) {
      MakeBlobs(item);
    }
  } else if (base::Value::Dict* dict = value.GetIfDict()) {
    for (auto [key, item] : *dict) {
      MakeBlobs(item);
    }
  }
}

}  // namespace
}  // namespace extensions

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) {
    return 0;
  }
  std::string_view namespace_name = extensions::NamespaceAt(data[0]);
  const base::Value::Dict* schema = ExtensionAPI::GetSchema(namespace_name);
  CHECK(schema);
  const base::Value::List* functions = schema->FindList("functions");
  const base::Value::List* events = schema->FindList("events");
  size_t function_count = functions ? functions->size() : 0;
  size_t event_count = events ? events->size() : 0;
  if (function_count + event_count == 0) {
    return 0;
  }
  size_t member = data[1] % (function_count + event_count);
  const base::Value& member_schema = member < function_count
                                         ? (*functions)[member]
                                         : (*events)[member - function_count];
  const uint8_t mode = data[2];

  std::optional<base::Value> input = base::JSONReader::Read(
      std::string_view(reinterpret_cast<const char*>(data + 3), size - 3));
  if (!input) {
    return 0;
  }
  if (mode & 16) {
    extensions::MakeBlobs(*input);
  }
  base::Value::List values;
  if (input->is_list()) {
    values = std::move(*input).TakeList();
  } else {
    values.Append(std::move(*input));
  }

  APISignature signature(member_schema.GetDict(),
                         std::string(namespace_name) + ".member");
  std::unique_ptr<APITypeReferenceMap> refs =
      extensions::CreateGeneratedSchemaTypeReferenceMap();
  std::string error;
  switch (mode & 3) {
    case 0:
    case 3: {
      std::vector<CallArgument> arguments;
      for (const base::Value& value : values) {
        arguments.emplace_back(value.Clone());
      }
      if (mode & 4) {
        arguments.push_back(CallArgument::Function());
      }
      base::Value::List json;
      bool has_callback = false;
      if (signature.ParseArgumentsToJSON(arguments, *refs, (mode & 8) != 0,
                                         &json, &has_callback, &error)) {
        // One value per parameter, whatever was left out.
        CHECK(error.empty());
        const base::Value::List* parameters =
            member_schema.GetDict().FindList("parameters");
        CHECK_EQ(json.size(), parameters ? parameters->size() : 0u);
      } else {
        CHECK(!error.empty());
      }
      break;
    }
    case 1:
      CHECK_EQ(signature.ValidateResponse(values, *refs, &error),
               error.empty());
      break;
    case 2:
      CHECK_EQ(signature.ValidateEvent(values, *refs, &error), error.empty());
      break;
  }
  return 0;
}
