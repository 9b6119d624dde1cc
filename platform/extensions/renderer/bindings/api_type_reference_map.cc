/*
 * Keeps parsed type schemas by id and fills itself on demand: a failed lookup runs the callback,
 * which can call back into AddTypes, and then looks again.
 */
#include "extensions/renderer/bindings/api_type_reference_map.h"

#include <utility>

#include "extensions/renderer/bindings/argument_schema.h"

namespace extensions {

APITypeReferenceMap::APITypeReferenceMap(InitializeTypeCallback initialize_type)
    : initialize_type_(std::move(initialize_type)) {}

APITypeReferenceMap::~APITypeReferenceMap() = default;

void APITypeReferenceMap::AddTypes(const base::Value::Dict& namespace_schema) {
  const base::Value::List* types = namespace_schema.FindList("types");
  if (!types) {
    return;
  }
  for (const base::Value& type : *types) {
    const base::Value::Dict* dict = type.GetIfDict();
    const std::string* id = dict ? dict->FindString("id") : nullptr;
    // The first definition of an id wins. Replacing it would destroy a schema whose raw pointer
    // GetSchema may already have handed out.
    if (!id || schemas_.contains(*id)) {
      continue;
    }
    schemas_.emplace(*id, std::make_unique<ArgumentSchema>(*dict));
  }
}

const ArgumentSchema* APITypeReferenceMap::GetSchema(
    std::string_view name) const {
  auto it = schemas_.find(name);
  if (it != schemas_.end()) {
    return it->second.get();
  }
  // Each namespace is asked for once; a type it does not define stays
  // unknown.
  std::string_view namespace_name = name.substr(0, name.find('.'));
  if (!initialize_type_ || loaded_namespaces_.contains(namespace_name)) {
    return nullptr;
  }
  // Recorded before the callback runs, so that a lookup made during loading cannot start the same
  // load again.
  loaded_namespaces_.emplace(std::string(namespace_name), true);
  // Lookups are const for the checking code, but loading must add to the map.
  initialize_type_.Run(name, const_cast<APITypeReferenceMap*>(this));
  it = schemas_.find(name);
  return it == schemas_.end() ? nullptr : it->second.get();
}

}  // namespace extensions
