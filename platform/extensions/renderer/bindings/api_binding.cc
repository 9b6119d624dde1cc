/*
 * Converts script calls to one API into JSON and checks the API's responses and events against its
 * schema. Create makes a binding only if the API is available and has a schema. Calls, responses
 * and events then all go through GetSignature, which builds a signature on first use and keeps it,
 * while refs_ supplies the types that signatures refer to.
 */
#include "extensions/renderer/bindings/api_binding.h"

#include <utility>

#include "base/functional/bind.h"
#include "extensions/common/extension_api.h"

namespace extensions {

// The callback receives a type name and adds all types of the schema named by the part before the
// first dot, so "tabs.Tab" brings in the types of "tabs". A name without a dot is used whole, and
// a namespace without a schema adds nothing.
std::unique_ptr<APITypeReferenceMap> CreateGeneratedSchemaTypeReferenceMap() {
  return std::make_unique<APITypeReferenceMap>(base::BindRepeating(
      [](std::string_view type_name, APITypeReferenceMap* map) {
        std::string_view namespace_name =
            type_name.substr(0, type_name.find('.'));
        if (const base::Value::Dict* schema =
                ExtensionAPI::GetSchema(namespace_name)) {
          map->AddTypes(*schema);
        }
      }));
}

// static
std::unique_ptr<APIBinding> APIBinding::Create(std::string_view api_name,
                                               const Extension* extension,
                                               mojom::ContextType context,
                                               Feature::Platform platform,
                                               std::string* error) {
  // Availability is asked first, so a refused API reports the reason for the refusal even if it
  // also lacks a schema.
  Feature::Availability availability =
      ExtensionAPI::IsAvailable(api_name, extension, context, platform);
  if (!availability.is_available()) {
    *error = availability.message();
    return nullptr;
  }
  const base::Value::Dict* schema = ExtensionAPI::GetSchema(api_name);
  if (!schema) {
    *error = "'" + std::string(api_name) + "' has no schema.";
    return nullptr;
  }
  return std::unique_ptr<APIBinding>(
      new APIBinding(std::string(api_name), schema));
}

// The schema is kept as a pointer and not copied, so it must outlive the binding.
APIBinding::APIBinding(std::string name, const base::Value::Dict* schema)
    : name_(std::move(name)),
      schema_(schema),
      refs_(CreateGeneratedSchemaTypeReferenceMap()) {}

APIBinding::~APIBinding() = default;

const APISignature* APIBinding::GetSignature(std::string_view list,
                                             std::string_view member) {
  // The list name is part of the key, so a function and an event with the same name get separate
  // entries.
  std::string key = std::string(list) + ":" + std::string(member);
  auto it = signatures_.find(key);
  if (it != signatures_.end()) {
    return it->second.get();
  }
  const base::Value::List* members = schema_->FindList(list);
  if (!members) {
    return nullptr;
  }
  for (const base::Value& value : *members) {
    const base::Value::Dict* dict = value.GetIfDict();
    // Entries that are not dictionaries or have no string name are skipped; the first entry with
    // the wanted name wins.
    const std::string* name = dict ? dict->FindString("name") : nullptr;
    if (name && *name == member) {
      auto signature = std::make_unique<APISignature>(
          *dict, name_ + "." + std::string(member));
      // The map owns the signature through a unique_ptr, so this pointer stays valid when later
      // entries are added.
      const APISignature* result = signature.get();
      signatures_.emplace(std::move(key), std::move(signature));
      return result;
    }
  }
  // A miss is not remembered, so asking again for an unknown name searches the list again.
  return nullptr;
}

bool APIBinding::ParseCall(std::string_view method,
                           std::span<const CallArgument> arguments,
                           bool promises_allowed,
                           base::Value::List* json,
                           bool* has_callback,
                           std::string* error) {
  // For an unknown method only the error is written; json and has_callback stay as the caller left
  // them.
  const APISignature* signature = GetSignature("functions", method);
  if (!signature) {
    *error = "'" + name_ + "' has no function '" + std::string(method) + "'.";
    return false;
  }
  return signature->ParseArgumentsToJSON(arguments, *refs_, promises_allowed,
                                         json, has_callback, error);
}

bool APIBinding::ValidateResponse(std::string_view method,
                                  const base::Value::List& values,
                                  std::string* error) {
  // Uses the signature cached by an earlier ParseCall of this method, or builds it now, so no call
  // has to come first.
  const APISignature* signature = GetSignature("functions", method);
  if (!signature) {
    *error = "'" + name_ + "' has no function '" + std::string(method) + "'.";
    return false;
  }
  return signature->ValidateResponse(values, *refs_, error);
}

bool APIBinding::ValidateEvent(std::string_view event,
                               const base::Value::List& values,
                               std::string* error) {
  // Events are looked up in their own list, so a function's name is reported as an unknown event
  // unless an event shares it.
  const APISignature* signature = GetSignature("events", event);
  if (!signature) {
    *error = "'" + name_ + "' has no event '" + std::string(event) + "'.";
    return false;
  }
  return signature->ValidateEvent(values, *refs_, error);
}

}  // namespace extensions
