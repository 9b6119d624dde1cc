/*
 * Turns a function or event schema into ordered lists of parameter schemas, then walks a list of
 * arguments once, left to right, against them. The constructor fills those lists and the other
 * methods only read them. Calls, callback answers and event values all end in Match; calls add a
 * synthetic trailing callback parameter, while answers and events are wrapped as arguments first
 * and their converted values dropped. Types named by reference are looked up through the map
 * passed to each check.
 */
#include "extensions/renderer/bindings/api_signature.h"

#include <utility>

#include "extensions/renderer/bindings/api_type_reference_map.h"

namespace extensions {

namespace {

// A missing list gives no schemas, so Match then accepts no arguments beyond a callback. Entries
// that are not dictionaries are skipped.
std::vector<std::unique_ptr<ArgumentSchema>> ParseParameters(
    const base::Value::List* parameters) {
  std::vector<std::unique_ptr<ArgumentSchema>> schemas;
  if (!parameters) {
    return schemas;
  }
  for (const base::Value& parameter : *parameters) {
    if (const base::Value::Dict* dict = parameter.GetIfDict()) {
      schemas.push_back(std::make_unique<ArgumentSchema>(*dict));
    }
  }
  return schemas;
}

std::string ArgumentError(const std::string& name, const std::string& error) {
  return "Error at parameter '" + name + "': " + error;
}

// Describes the callback as an ordinary parameter, so that Match applies the same rules and error
// texts to it, as in "missing parameter 'callback' (function)".
base::Value::Dict CallbackSchema(bool optional) {
  base::Value::Dict schema;
  schema.Set("name", "callback");
  schema.Set("type", "function");
  schema.Set("optional", optional);
  return schema;
}

}  // namespace

APISignature::APISignature(const base::Value::Dict& schema,
                           std::string api_name)
    : api_name_(std::move(api_name)),
      parameters_(ParseParameters(schema.FindList("parameters"))) {
  // Without "returns_async" no callback parameter is added to a call, and callback_parameters_
  // stays empty.
  if (const base::Value::Dict* answer = schema.FindDict("returns_async")) {
    has_async_return_ = true;
    callback_optional_ = answer->FindBool("optional").value_or(false);
    callback_parameters_ = ParseParameters(answer->FindList("parameters"));
  }
}

APISignature::~APISignature() = default;

// static
bool APISignature::Match(
    const std::vector<std::unique_ptr<ArgumentSchema>>& schemas,
    const ArgumentSchema* callback,
    std::span<const CallArgument> arguments,
    const APITypeReferenceMap& refs,
    base::Value::List* json,
    bool* has_callback,
    std::string* error) {
  // Index of the first argument not yet taken. It moves only when a parameter consumes one, so a
  // skipped optional parameter leaves its argument to the next. With an optional string and a
  // required integer, the call (5) appends null for the string, keeps next at 0, then takes 5: the
  // result is [null, 5].
  size_t next = 0;
  auto match_one = [&](const ArgumentSchema& schema, bool is_callback) {
    if (next == arguments.size() || arguments[next].is_null()) {
      if (!schema.optional()) {
        *error = next == arguments.size()
                     ? "No matching signature: missing parameter '" +
                           schema.name() + "' (" + schema.GetTypeName() + ")."
                     : ArgumentError(schema.name(),
                                     "Missing required value: expected " +
                                         schema.GetTypeName() + ".");
        return false;
      }
      // An explicit null fills the place of an optional parameter and is consumed; running out of
      // arguments consumes nothing.
      if (next < arguments.size()) {
        ++next;
      }
      // The callback has no slot in the JSON list. The other parameters append one value each, so
      // that positions in the result match positions in the schema.
      if (!is_callback) {
        json->Append(base::Value());
      }
      return true;
    }
    const CallArgument& argument = arguments[next];
    // Only the kind decides whether an optional parameter is skipped. A string outside an optional
    // parameter's enum still belongs to it and fails below with the enum error, instead of moving
    // on.
    if (!schema.IsCorrectType(argument, refs)) {
      if (schema.optional()) {
        // Left out: the argument is for a later parameter.
        if (!is_callback) {
          json->Append(base::Value());
        }
        return true;
      }
      std::string type_error;
      // Run only for its message: the kind is already known to be wrong, and the null output asks
      // for no converted value.
      schema.ParseArgument(argument, refs, nullptr, &type_error);
      *error = ArgumentError(schema.name(), type_error);
      return false;
    }
    base::Value parsed;
    std::string parse_error;
    if (!schema.ParseArgument(argument, refs, &parsed, &parse_error)) {
      *error = ArgumentError(schema.name(), parse_error);
      return false;
    }
    ++next;
    if (is_callback) {
      *has_callback = true;
    } else {
      // For a function parameter ParseArgument leaves `parsed` untouched, so null is appended
      // here.
      json->Append(std::move(parsed));
    }
    return true;
  };
  for (const auto& schema : schemas) {
    if (!match_one(*schema, false)) {
      return false;
    }
  }
  if (callback && !match_one(*callback, true)) {
    return false;
  }
  // Also catches an argument that optional parameters passed over. A lone optional integer given
  // "x" skips it, next stays 0 of 1, and the call fails here rather than with a type error.
  if (next != arguments.size()) {
    *error = "No matching signature: too many arguments.";
    return false;
  }
  return true;
}

bool APISignature::ParseArgumentsToJSON(std::span<const CallArgument> arguments,
                                        const APITypeReferenceMap& refs,
                                        bool promises_allowed,
                                        base::Value::List* json,
                                        bool* has_callback,
                                        std::string* error) const {
  // Results are collected in locals, so a failed match leaves `*json` and `*has_callback` as the
  // caller had them.
  base::Value::List result;
  bool callback_given = false;
  std::string match_error;
  std::unique_ptr<ArgumentSchema> callback;
  if (has_async_return_) {
    // Built for each call because whether the callback may be left out depends on
    // `promises_allowed` as well as on the schema.
    callback = std::make_unique<ArgumentSchema>(
        CallbackSchema(callback_optional_ || promises_allowed));
  }
  if (!Match(parameters_, callback.get(), arguments, refs, &result,
             &callback_given, &match_error)) {
    *error = "Error in invocation of " + api_name_ + ": " + match_error;
    return false;
  }
  *json = std::move(result);
  *has_callback = callback_given;
  return true;
}

bool APISignature::ValidateValues(
    const std::vector<std::unique_ptr<ArgumentSchema>>& schemas,
    const base::Value::List& values,
    const APITypeReferenceMap& refs,
    std::string_view what,
    std::string* error) const {
  std::vector<CallArgument> arguments;
  arguments.reserve(values.size());
  for (const base::Value& value : values) {
    // The values are borrowed and base::Value cannot be copied implicitly, so each argument gets
    // its own clone.
    arguments.emplace_back(value.Clone());
  }
  base::Value::List json;
  bool has_callback = false;
  std::string match_error;
  if (!Match(schemas, nullptr, arguments, refs, &json, &has_callback,
             &match_error)) {
    *error = "Error in " + std::string(what) + " of " + api_name_ + ": " +
             match_error;
    return false;
  }
  return true;
}

// For a function without "returns_async" the schema list is empty: an empty answer passes and one
// with values fails as too many arguments.
bool APISignature::ValidateResponse(const base::Value::List& values,
                                    const APITypeReferenceMap& refs,
                                    std::string* error) const {
  return ValidateValues(callback_parameters_, values, refs, "the response",
                        error);
}

bool APISignature::ValidateEvent(const base::Value::List& values,
                                 const APITypeReferenceMap& refs,
                                 std::string* error) const {
  return ValidateValues(parameters_, values, refs, "the event values", error);
}

}  // namespace extensions
