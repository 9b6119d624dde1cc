#ifndef EXTENSIONS_RENDERER_BINDINGS_API_TYPE_REFERENCE_MAP_H_
#define EXTENSIONS_RENDERER_BINDINGS_API_TYPE_REFERENCE_MAP_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/functional/callback.h"
#include "base/values.h"

namespace extensions {

class ArgumentSchema;

// The types that `$ref`s name, by their qualified ids. A type of a namespace
// not seen yet is loaded on first use through the callback, which adds the
// namespace's types (AddTypes). Used on one sequence.
class APITypeReferenceMap {
 public:
  // Called with a type id the map does not hold.
  using InitializeTypeCallback =
      base::RepeatingCallback<void(std::string_view type_name,
                                   APITypeReferenceMap* map)>;

  explicit APITypeReferenceMap(InitializeTypeCallback initialize_type);
  APITypeReferenceMap(const APITypeReferenceMap&) = delete;
  APITypeReferenceMap& operator=(const APITypeReferenceMap&) = delete;
  ~APITypeReferenceMap();

  // Adds every type of a namespace's schema ("types"); ids already held
  // stay as they are.
  void AddTypes(const base::Value::Dict& namespace_schema);

  // The schema of `name`, or null when no namespace defines it.
  const ArgumentSchema* GetSchema(std::string_view name) const;

 private:
  InitializeTypeCallback initialize_type_;
  mutable std::map<std::string, std::unique_ptr<ArgumentSchema>, std::less<>>
      schemas_;
  // Namespaces whose types were asked for, so that each loads once.
  mutable std::map<std::string, bool, std::less<>> loaded_namespaces_;
};

}  // namespace extensions

#endif  // EXTENSIONS_RENDERER_BINDINGS_API_TYPE_REFERENCE_MAP_H_
