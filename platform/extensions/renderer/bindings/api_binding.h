#ifndef EXTENSIONS_RENDERER_BINDINGS_API_BINDING_H_
#define EXTENSIONS_RENDERER_BINDINGS_API_BINDING_H_

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/values.h"
#include "extensions/common/features/feature.h"
#include "extensions/common/mojom/context_type.h"
#include "extensions/renderer/bindings/api_signature.h"
#include "extensions/renderer/bindings/api_type_reference_map.h"
#include "extensions/renderer/bindings/argument_schema.h"

namespace extensions {

class Extension;

// A type map that loads each namespace's types from the generated schema
// tables on first use.
std::unique_ptr<APITypeReferenceMap> CreateGeneratedSchemaTypeReferenceMap();

// One API namespace bound in a context: its schema, and the checks of the
// calls, callback values and event values of its members. Used on one
// sequence.
class APIBinding {
 public:
  // Binds `api_name` when the API's features make it available to the
  // context and a generated table holds its schema. Otherwise returns null
  // and writes the availability message (or the absence) to `*error`.
  static std::unique_ptr<APIBinding> Create(std::string_view api_name,
                                            const Extension* extension,
                                            mojom::ContextType context,
                                            Feature::Platform platform,
                                            std::string* error);

  APIBinding(const APIBinding&) = delete;
  APIBinding& operator=(const APIBinding&) = delete;
  ~APIBinding();

  const std::string& name() const { return name_; }
  const base::Value::Dict& schema() const { return *schema_; }

  // Checks a call of the function `method` (see
  // APISignature::ParseArgumentsToJSON); an unknown function fails too.
  bool ParseCall(std::string_view method,
                 std::span<const CallArgument> arguments,
                 bool promises_allowed,
                 base::Value::List* json,
                 bool* has_callback,
                 std::string* error);

  // Checks the values that the callback of `method` receives.
  bool ValidateResponse(std::string_view method,
                        const base::Value::List& values,
                        std::string* error);

  // Checks the values that the listeners of `event` receive.
  bool ValidateEvent(std::string_view event,
                     const base::Value::List& values,
                     std::string* error);

 private:
  APIBinding(std::string name, const base::Value::Dict* schema);

  // The signature of a function ("functions") or event ("events"), built
  // on first use; null when the schema has no such member.
  const APISignature* GetSignature(std::string_view list,
                                   std::string_view member);

  std::string name_;
  const base::Value::Dict* schema_;
  std::unique_ptr<APITypeReferenceMap> refs_;
  std::map<std::string, std::unique_ptr<APISignature>, std::less<>> signatures_;
};

}  // namespace extensions

#endif  // EXTENSIONS_RENDERER_BINDINGS_API_BINDING_H_
