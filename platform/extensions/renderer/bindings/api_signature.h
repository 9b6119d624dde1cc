#ifndef EXTENSIONS_RENDERER_BINDINGS_API_SIGNATURE_H_
#define EXTENSIONS_RENDERER_BINDINGS_API_SIGNATURE_H_

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/values.h"
#include "extensions/renderer/bindings/argument_schema.h"

namespace extensions {

class APITypeReferenceMap;

// The signature of one function or event of an API: its parameters and,
// for a function that answers, the values its callback receives. Checks the
// arguments of a call, the values of a callback and the values of an event.
// An optional parameter may be left out at any position: an argument that
// is not of its kind goes to the parameters after it.
class APISignature {
 public:
  // `schema` is a function or event of a namespace's schema; `api_name`
  // the qualified name that errors give ("kestrelPrivate.fetch").
  APISignature(const base::Value::Dict& schema, std::string api_name);
  APISignature(const APISignature&) = delete;
  APISignature& operator=(const APISignature&) = delete;
  ~APISignature();

  const std::string& api_name() const { return api_name_; }
  bool has_async_return() const { return has_async_return_; }

  // Checks the arguments of a call. On success `*json` holds one value per
  // parameter (null for one left out or a function) and `*has_callback`
  // whether a callback came last. Without a callback the call answers
  // through a promise where `promises_allowed`; otherwise only a callback
  // marked optional may be left out.
  bool ParseArgumentsToJSON(std::span<const CallArgument> arguments,
                            const APITypeReferenceMap& refs,
                            bool promises_allowed,
                            base::Value::List* json,
                            bool* has_callback,
                            std::string* error) const;

  // Checks the values a callback receives (the browser's answer).
  bool ValidateResponse(const base::Value::List& values,
                        const APITypeReferenceMap& refs,
                        std::string* error) const;

  // Checks the values an event's listeners receive.
  bool ValidateEvent(const base::Value::List& values,
                     const APITypeReferenceMap& refs,
                     std::string* error) const;

 private:
  // Matches `arguments` to `schemas`; `callback` is an extra trailing
  // function parameter, or null.
  static bool Match(const std::vector<std::unique_ptr<ArgumentSchema>>& schemas,
                    const ArgumentSchema* callback,
                    std::span<const CallArgument> arguments,
                    const APITypeReferenceMap& refs,
                    base::Value::List* json,
                    bool* has_callback,
                    std::string* error);
  bool ValidateValues(
      const std::vector<std::unique_ptr<ArgumentSchema>>& schemas,
      const base::Value::List& values,
      const APITypeReferenceMap& refs,
      std::string_view what,
      std::string* error) const;

  std::string api_name_;
  std::vector<std::unique_ptr<ArgumentSchema>> parameters_;
  bool has_async_return_ = false;
  bool callback_optional_ = false;
  std::vector<std::unique_ptr<ArgumentSchema>> callback_parameters_;
};

}  // namespace extensions

#endif  // EXTENSIONS_RENDERER_BINDINGS_API_SIGNATURE_H_
