// The engine's checks of calls, callback values and event values against the
// product's schemas from the generated table.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "extensions/common/extension_api.h"
#include "extensions/renderer/bindings/api_binding.h"
#include "extensions/renderer/bindings/api_signature.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

// Selects both the schema list to search and the check to run. A response belongs to a function,
// so kCall and kResponse find the same schema entry and differ only in the check.
enum class Kind { kCall, kResponse, kEvent };

// Looks up a function or event by name and builds a signature for it, which the caller owns. The
// joined name, such as "kestrelPrivate.fetch", is what the error texts quote. The result is null
// when the namespace, the list or the member does not exist, so a misspelt row shows up as a
// failed assertion in the tests that check for it.
std::unique_ptr<APISignature> GetSignature(std::string_view namespace_name,
                                           std::string_view member,
                                           Kind kind) {
  const base::Value::Dict* schema = ExtensionAPI::GetSchema(namespace_name);
  if (!schema) {
    return nullptr;
  }
  // Functions and events are kept in separate lists, so a member is found only when the kind fits
  // it.
  const base::Value::List* list =
      schema->FindList(kind == Kind::kEvent ? "events" : "functions");
  if (!list) {
    return nullptr;
  }
  for (const base::Value& value : *list) {
    // Relies on each entry of the generated table being a dictionary with a string "name". The
    // first match wins.
    if (*value.GetDict().FindString("name") == member) {
      return std::make_unique<APISignature>(
          value.GetDict(),
          std::string(namespace_name) + "." + std::string(member));
    }
  }
  return nullptr;
}

// One row of the main table. The trailing members have defaults, so rows for responses and events,
// which do not use them, can leave them out. `values` owns its text because some rows put it
// together at run time, whereas `error` can be a view of a literal.
struct Case {
  std::string_view namespace_name;
  std::string_view member;
  Kind kind;
  // A JSON list of the values.
  std::string values;
  // The error; empty when the values pass.
  std::string_view error;
  // A call: a callback after the values, and whether the context has
  // promises.
  bool with_callback = false;
  // With promises allowed, a call may leave its callback out. Rows set this to false to show that
  // a required callback is then missed, while an optional one still is not.
  bool promises_allowed = true;
};

// Checks `values` as `kind`; the error, or "" on success. `json` receives a
// call's values as the browser gets them.
std::string Check(const APISignature& signature,
                  Kind kind,
                  base::Value::List values,
                  bool with_callback,
                  bool promises_allowed,
                  std::string* json = nullptr,
                  bool* has_callback = nullptr) {
  // Resolves the types that a schema refers to by name, such as kestrelLocalAiPrivate.RemoteModel.
  // It is made anew for each check and has to live until the check returns.
  std::unique_ptr<APITypeReferenceMap> refs =
      CreateGeneratedSchemaTypeReferenceMap();
  std::string error;
  bool ok = false;
  switch (kind) {
    case Kind::kCall: {
      std::vector<CallArgument> arguments;
      // The values are moved out one by one in their given order, which the matching of arguments
      // to parameters depends on. `values` is this function's own copy, so nothing of the caller's
      // changes.
      for (base::Value& value : values) {
        arguments.emplace_back(std::move(value));
      }
      // JSON cannot express a function, so the callback is added here, after all the values. For a
      // call with "[]" it is then the only argument.
      if (with_callback) {
        arguments.push_back(CallArgument::Function());
      }
      base::Value::List parsed;
      bool callback = false;
      ok = signature.ParseArgumentsToJSON(arguments, *refs, promises_allowed,
                                          &parsed, &callback, &error);
      // Written only on success, so after a failed call the caller's string still holds what it
      // held before.
      if (ok && json) {
        base::JSONWriter::Write(parsed, json);
      }
      // Reported even when the call fails, unlike the JSON.
      if (has_callback) {
        *has_callback = callback;
      }
      break;
    }
    // Responses and events are checked as plain lists of values, so the callback and promise
    // settings have no effect on them, and `json` and `has_callback` stay unwritten.
    case Kind::kResponse:
      ok = signature.ValidateResponse(values, *refs, &error);
      break;
    case Kind::kEvent:
      ok = signature.ValidateEvent(values, *refs, &error);
      break;
  }
  // The result and the error text have to agree. Without this, a check that failed with no message
  // would return "" below and pass for a success.
  EXPECT_EQ(ok, error.empty());
  return ok ? "" : error;
}

// Compares whole error texts, so a change of wording, of the quoted path or of a type's
// description in the engine or a schema shows up here. A text reads from the outside in: the
// member, then the parameter, then each property or index down to the value at fault, and last the
// reason. Faults in the number of arguments have no such path and read "No matching signature"
// instead.
TEST(KestrelApiValidationTest, Table) {
  // Has all that the RemoteModel type requires, so rows that use it whole fail, if they do,
  // because of what is added to it. The secret is not one of its properties: it is passed as a
  // separate argument.
  constexpr char kRemoteModel[] =
      R"({"id": "m", "name": "M", "format": "openai", "baseUrl": "u",
          "model": "x", "authType": "bearer", "hasAuthKey": true,
          "multimodal": false})";
  // The rows near the end of the table cut this text to extend it. Dropping two characters removes
  // "}]", so a property can be added inside the object. Dropping one removes only "]", so a second
  // argument can follow.
  const std::string model_call = std::string("[") + kRemoteModel + "]";
  // Limits are tried on both sides where they matter: a size of 1 or 256 passes, while 0 and 257
  // fail. For integers, -2147483648 passes as the lowest 32-bit value, and 2147483648, one above
  // the highest, is reported as a number. 3.0 counts as an integer because it is whole, but 1.5
  // does not. Null counts as absent, so it is fine for an optional property and an error for a
  // required parameter.
  const Case kCases[] = {
      // An MCP request event, and one of an unknown type.
      {"kestrelMcpPrivate", "onEvent", Kind::kEvent,
       R"([{"type": "request", "connectionId": "c1", "pairingId": "p",
            "requestId": "7", "request": {"method": "tools/call",
            "name": "kestrel_echo", "arguments": {"text": "hi"}}}])",
       ""},
      {"kestrelMcpPrivate", "onEvent", Kind::kEvent,
       R"([{"type": "reply", "connectionId": "c1"}])",
       "Error in the event values of kestrelMcpPrivate.onEvent: Error at "
       "parameter 'event': Error at property 'type': Value must be one of "
       "status, open, close, request, cancel."},
      {"kestrelMcpPrivate", "onEvent", Kind::kEvent,
       R"([{"type": "request", "request": {"name": "t"}}])",
       "Error in the event values of kestrelMcpPrivate.onEvent: Error at "
       "parameter 'event': Error at property 'request': Missing required "
       "property 'method': expected string."},
      // A reply with an error, and with a JSON object of nested values.
      {"kestrelMcpPrivate", "reply", Kind::kCall,
       R"(["c1", "7", {"error": {"code": -32601, "message": "No tool"}}])", "",
       true},
      {"kestrelMcpPrivate", "reply", Kind::kCall,
       R"(["c1", "7", {"result": {"content": [{"type": "text"}],
            "a": {"b": [1, 2.5, {"c": null, "d": [true, "x"]}]}}}, true])",
       "", true},
      {"kestrelMcpPrivate", "reply", Kind::kCall,
       R"(["c1", "7", {"error": {"code": 1.5, "message": "m"}}])",
       "Error in invocation of kestrelMcpPrivate.reply: Error at parameter "
       "'response': Error at property 'error': Error at property 'code': "
       "Invalid type: expected integer, found number."},
      {"kestrelMcpPrivate", "reply", Kind::kCall,
       R"(["c1", "7", {"result": [1]}])",
       "Error in invocation of kestrelMcpPrivate.reply: Error at parameter "
       "'response': Error at property 'result': Invalid type: expected "
       "kestrelMcpPrivate.JsonObject, found array."},
      {"kestrelMcpPrivate", "reply", Kind::kResponse, "[true]", ""},
      {"kestrelMcpPrivate", "reply", Kind::kResponse, R"(["yes"])",
       "Error in the response of kestrelMcpPrivate.reply: Error at "
       "parameter 'accepted': Invalid type: expected boolean, found "
       "string."},
      // An integer of at least 0, or a boolean.
      {"kestrelAppsPrivate", "setBadge", Kind::kCall, R"(["a", -1])",
       "Error in invocation of kestrelAppsPrivate.setBadge: Error at "
       "parameter 'value': Value did not match any choice: expected integer "
       "of at least 0 or boolean."},
      {"kestrelAppsPrivate", "setBadge", Kind::kCall, R"(["a", 0])", ""},
      {"kestrelAppsPrivate", "setBadge", Kind::kCall, R"(["a", true])", ""},
      {"kestrelAppsPrivate", "setBadge", Kind::kCall, R"(["a", 1.5])",
       "Error in invocation of kestrelAppsPrivate.setBadge: Error at "
       "parameter 'value': Value did not match any choice: expected integer "
       "of at least 0 or boolean."},
      {"kestrelAppsPrivate", "setBadge", Kind::kCall, R"(["a"])",
       "Error in invocation of kestrelAppsPrivate.setBadge: No matching "
       "signature: missing parameter 'value' (integer of at least 0 or "
       "boolean)."},
      // An integer from 1 to 256.
      {"kestrelHandlersPrivate", "getUrlHandlerIcon", Kind::kCall,
       R"(["h", 0])",
       "Error in invocation of kestrelHandlersPrivate.getUrlHandlerIcon: "
       "Error at parameter 'size': Value must be at least 1."},
      {"kestrelHandlersPrivate", "getUrlHandlerIcon", Kind::kCall,
       R"(["h", 1])", ""},
      {"kestrelHandlersPrivate", "getUrlHandlerIcon", Kind::kCall,
       R"(["h", 256])", ""},
      {"kestrelHandlersPrivate", "getUrlHandlerIcon", Kind::kCall,
       R"(["h", 257])",
       "Error in invocation of kestrelHandlersPrivate.getUrlHandlerIcon: "
       "Error at parameter 'size': Value must be at most 256."},
      {"kestrelHandlersPrivate", "getUrlHandlerIcon", Kind::kResponse, "[]",
       ""},
      // Enumerations and required properties.
      {"kestrelPrivate", "fetch", Kind::kCall,
       R"([{"url": "https://a.test/", "method": "PUT"}])",
       "Error in invocation of kestrelPrivate.fetch: Error at parameter "
       "'options': Error at property 'method': Value must be one of GET, "
       "POST."},
      {"kestrelPrivate", "fetch", Kind::kCall,
       R"([{"url": "https://a.test/", "method": "POST", "headers":
            [{"name": "a", "value": "b"}, {"name": "c"}]}])",
       "Error in invocation of kestrelPrivate.fetch: Error at parameter "
       "'options': Error at property 'headers': Error at index 1: Missing "
       "required property 'value': expected string."},
      {"kestrelPrivate", "fetch", Kind::kCall, R"([{"method": "GET"}])",
       "Error in invocation of kestrelPrivate.fetch: Error at parameter "
       "'options': Missing required property 'url': expected string."},
      {"kestrelPrivate", "fetch", Kind::kCall,
       R"([{"url": "u", "timeout": 5}])",
       "Error in invocation of kestrelPrivate.fetch: Error at parameter "
       "'options': Unexpected property: 'timeout'."},
      // A null property is one left out.
      {"kestrelPrivate", "fetch", Kind::kCall,
       R"([{"url": "u", "method": null}])", ""},
      // A function parameter.
      {"kestrelPrivate", "test", Kind::kCall, "[]", "", true},
      {"kestrelPrivate", "test", Kind::kCall, R"(["f"])",
       "Error in invocation of kestrelPrivate.test: Error at parameter "
       "'callback': Invalid type: expected function, found string."},
      // A callback that must be given where there are no promises, and one
      // that may be left out.
      {"kestrelPrivate", "getProductVersion", Kind::kCall, "[]",
       "Error in invocation of kestrelPrivate.getProductVersion: No "
       "matching signature: missing parameter 'callback' (function).",
       false, false},
      {"kestrelPrivate", "getProductVersion", Kind::kCall, "[]", "", true,
       false},
      {"kestrelPrivate", "openTaskManager", Kind::kCall, "[]", "", false,
       false},
      // Too many arguments.
      {"kestrelWindowsPrivate", "closeFocusedDevtools", Kind::kCall, "[1]",
       "Error in invocation of kestrelWindowsPrivate.closeFocusedDevtools: "
       "No matching signature: too many arguments."},
      {"kestrelWindowsPrivate", "closeFocusedDevtools", Kind::kResponse,
       "[true, 1]",
       "Error in the response of kestrelWindowsPrivate.closeFocusedDevtools: "
       "No matching signature: too many arguments."},
      // Integers are whole numbers in the 32-bit range.
      {"kestrelFloatingWindows", "setAutoReload", Kind::kCall, "[1, 3.0]", ""},
      {"kestrelFloatingWindows", "setAutoReload", Kind::kCall,
       "[1, -2147483648]", ""},
      {"kestrelFloatingWindows", "setAutoReload", Kind::kCall,
       "[1, 2147483648]",
       "Error in invocation of kestrelFloatingWindows.setAutoReload: Error "
       "at parameter 'minutes': Invalid type: expected integer, found "
       "number."},
      {"kestrelFloatingWindows", "setAutoReload", Kind::kCall, "[1, null]",
       "Error in invocation of kestrelFloatingWindows.setAutoReload: Error "
       "at parameter 'minutes': Missing required value: expected integer."},
      {"kestrelFloatingWindows", "create", Kind::kResponse, R"([1e300])",
       "Error in the response of kestrelFloatingWindows.create: Error at "
       "parameter 'windowId': Invalid type: expected integer, found "
       "number."},
      // References into the namespace's own types, any values and arrays.
      {"kestrelImportPrivate", "getBookmarks", Kind::kResponse,
       R"([[{"id": "1", "title": "a", "children": [{"id": "2", "title": "b",
            "children": [{"id": "3"}]}]}]])",
       "Error in the response of kestrelImportPrivate.getBookmarks: Error at "
       "parameter 'bookmarks': Error at index 0: Error at property "
       "'children': Error at index 0: Error at property 'children': Error at "
       "index 0: Missing required property 'title': expected string."},
      {"thinkwell", "onMessage", Kind::kEvent,
       R"([1, "m", {"any": ["thing", null]}])", ""},
      {"thinkwell", "onMessage", Kind::kEvent, R"([1, "m"])",
       "Error in the event values of thinkwell.onMessage: No matching "
       "signature: missing parameter 'args' (any)."},
      {"kestrelThemePrivate", "onThemeChanged", Kind::kEvent, "[]", ""},
      // An optional parameter left out before the end.
      {"thinkwell", "send", Kind::kCall, R"([5, ""])", "", true},
      {"kestrelPanelPrivate", "fill", Kind::kCall, "[true]", ""},
      {"kestrelPanelPrivate", "setDimensions", Kind::kCall,
       R"([{"top": 1, "right": 2, "bottom": 3, "left": 4}])", "", true},
      // The secret of a remote model never shows in an error.
      {"kestrelLocalAiPrivate", "addRemoteModel", Kind::kCall,
       R"([{"id": "m"}, "sk-SECRET-1234"])",
       "Error in invocation of kestrelLocalAiPrivate.addRemoteModel: Error "
       "at parameter 'model': Missing required property 'authType': "
       "expected string."},
      {"kestrelLocalAiPrivate", "updateRemoteModel", Kind::kCall,
       R"(["m", "sk-SECRET-1234"])",
       "Error in invocation of kestrelLocalAiPrivate.updateRemoteModel: "
       "Error at parameter 'model': Invalid type: expected "
       "kestrelLocalAiPrivate.RemoteModel, found string."},
      {"kestrelLocalAiPrivate", "addRemoteModel", Kind::kCall,
       model_call.substr(0, model_call.size() - 2) +
           R"(, "authValue": "sk-SECRET-1234"}])",
       "Error in invocation of kestrelLocalAiPrivate.addRemoteModel: Error "
       "at parameter 'model': Unexpected property: 'authValue'."},
      {"kestrelLocalAiPrivate", "addRemoteModel", Kind::kCall,
       model_call.substr(0, model_call.size() - 1) + R"(, 1234])",
       "Error in invocation of kestrelLocalAiPrivate.addRemoteModel: No "
       "matching signature: too many arguments."},
      {"kestrelLocalAiPrivate", "addRemoteModel", Kind::kCall,
       model_call.substr(0, model_call.size() - 1) + R"(, "sk-SECRET-1234"])",
       "", true},
  };
  // Rows are independent: each gets its own signature and its own type map, so their order does
  // not matter.
  for (const Case& c : kCases) {
    // All rows share the same checks below, so the trace tells which one failed. The values are
    // included because many rows test the same member.
    SCOPED_TRACE(std::string(c.namespace_name) + "." + std::string(c.member) +
                 " " + std::string(c.values));
    std::unique_ptr<APISignature> signature =
        GetSignature(c.namespace_name, c.member, c.kind);
    // Stops the whole test, since the signature is dereferenced below. Rows after this one are
    // then not run.
    ASSERT_TRUE(signature);
    // The reader decides how numbers arrive: 3.0 is read as a double, and so is 2147483648, which
    // does not fit an int. The integer check therefore has to accept whole doubles and still
    // refuse those out of range.
    std::optional<base::Value> values = base::JSONReader::Read(c.values);
    // The list is needed before TakeList below, which may be called only on a list value.
    ASSERT_TRUE(values && values->is_list());
    std::string error = Check(*signature, c.kind, std::move(*values).TakeList(),
                              c.with_callback, c.promises_allowed);
    // For rows that should pass, both sides are empty.
    EXPECT_EQ(error, c.error);
    // Runs on every row, though only the remote model rows carry the word. It guards against an
    // error text that quotes the refused value, which could put a key into a log or a page's
    // console. Unlike the comparison above, it still holds if someone updates an expected text to
    // one that leaks.
    EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
  }
}

// Goes beyond pass or fail and compares the argument list that parsing produces. The receiver
// reads values by position, so a parameter left out has to keep its place.
TEST(KestrelApiValidationTest, CallValuesAsTheBrowserGetsThem) {
  // In the first row the single object cannot be the leading tab ID, so it is matched to the
  // second parameter and null fills the first place. In the third row the function is taken as the
  // callback and not as the missing third parameter, which becomes null. The expected texts have
  // no spaces because the writer's default output is compact.
  struct {
    std::string_view namespace_name;
    std::string_view member;
    std::string_view values;
    bool with_callback;
    std::string_view json;
  } kCases[] = {
      // The left-out tab id is null; the callback is not a value.
      {"kestrelApps", "setBadge", R"([{"count": 3}])", true,
       R"([null,{"count":3}])"},
      {"kestrelApps", "setBadge", R"([7, {"activity": true}])", false,
       R"([7,{"activity":true}])"},
      {"thinkwell", "send", R"([5, ""])", true, R"([5,"",null])"},
      // Whole numbers become integers; null properties are dropped.
      {"kestrelFloatingWindows", "setAutoReload", "[1.0, 3.0]", false, "[1,3]"},
      {"kestrelPrivate", "fetch", R"([{"url": "u", "method": null}])", true,
       R"([{"url":"u"}])"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.namespace_name) + "." + std::string(c.member));
    std::unique_ptr<APISignature> signature =
        GetSignature(c.namespace_name, c.member, Kind::kCall);
    ASSERT_TRUE(signature);
    std::string json;
    // Starts as the opposite of the expected value, so the comparison at the end fails if Check
    // never writes it.
    bool has_callback = !c.with_callback;
    std::optional<base::Value> values = base::JSONReader::Read(c.values);
    ASSERT_TRUE(values);
    // An empty result is required first, because `json` is filled only when the call parses.
    EXPECT_EQ(Check(*signature, Kind::kCall, std::move(*values).TakeList(),
                    c.with_callback, true, &json, &has_callback),
              "");
    EXPECT_EQ(json, c.json);
    // The callback leaves no trace in the JSON, so this flag is the only sign that it was
    // recognised.
    EXPECT_EQ(has_callback, c.with_callback);
  }
}

// Binary values have no form in JSON text, so this case cannot be a row of the table and its
// values are built by hand.
TEST(KestrelApiValidationTest, SnapshotDataIsBinary) {
  std::unique_ptr<APISignature> signature = GetSignature(
      "kestrelRemoteSessionPrivate", "captureSnapshot", Kind::kResponse);
  ASSERT_TRUE(signature);
  // Builds a response whose other properties are all valid, so `data` alone decides the outcome.
  // The scale factor is a fraction on purpose: it would fail if the schema asked for an integer.
  auto snapshot = [](base::Value data) {
    base::Value::Dict dict;
    dict.Set("width", 2);
    dict.Set("height", 1);
    dict.Set("scaleFactor", 1.5);
    dict.Set("data", std::move(data));
    // The outer list holds the response's values, of which the snapshot is the only one.
    base::Value::List values;
    values.Append(std::move(dict));
    return values;
  };
  EXPECT_EQ(Check(*signature, Kind::kResponse,
                  snapshot(base::Value(base::Value::BlobStorage{1, 2, 3})),
                  false, true),
            "");
  // Text in place of the bytes is refused, not converted, so whoever produces the snapshot has to
  // supply a real binary value.
  EXPECT_EQ(Check(*signature, Kind::kResponse, snapshot(base::Value("AQID")),
                  false, true),
            "Error in the response of "
            "kestrelRemoteSessionPrivate.captureSnapshot: Error at parameter "
            "'snapshot': Error at property 'data': Invalid type: expected "
            "binary, found string.");
  // Binary is no other type's value.
  std::unique_ptr<APISignature> version =
      GetSignature("kestrelPrivate", "getProductVersion", Kind::kResponse);
  // The list is filled in a separate step because a Value can be moved but not copied, which rules
  // out an initializer list.
  base::Value::List blob;
  blob.Append(base::Value(base::Value::BlobStorage{0x41}));
  // The reverse case: bytes where a string is expected are reported as "binary", even though the
  // single byte would also be valid text.
  EXPECT_EQ(Check(*version, Kind::kResponse, std::move(blob), false, true),
            "Error in the response of kestrelPrivate.getProductVersion: "
            "Error at parameter 'type': Invalid type: expected string, found "
            "binary.");
}

// Uses a schema type that contains itself, where the depth of the check is set by the value and
// not by the schema. Without a limit, a deep enough value would exhaust the stack.
TEST(KestrelApiValidationTest, DeepValuesAreRefused) {
  // Bookmarks nest through their own type; past the depth limit the check
  // fails instead of recursing on.
  std::unique_ptr<APISignature> signature =
      GetSignature("kestrelImportPrivate", "getBookmarks", Kind::kResponse);
  ASSERT_TRUE(signature);
  // The innermost bookmark has both required properties, as do all those around it, so depth is
  // the only thing that can make the check fail.
  base::Value::Dict node;
  node.Set("id", "leaf");
  node.Set("title", "t");
  // Each turn wraps the tree so far in a new parent, from the inside out. After 250 turns there
  // are 251 bookmarks on one path, and each step down passes through a list and a dictionary, so
  // the values nest about twice as deep as the bookmarks.
  for (int i = 0; i < 250; ++i) {
    base::Value::List children;
    // The old node has to move into the list before `node` is assigned again, or the tree built so
    // far would be lost.
    children.Append(std::move(node));
    // A moved-from dictionary has no dependable contents, so it is replaced by an empty one before
    // it is filled again.
    node = base::Value::Dict();
    node.Set("id", "n");
    node.Set("title", "t");
    node.Set("children", std::move(children));
  }
  // Two lists are needed: this one is the array of bookmarks that the callback receives, and
  // `values` below is the list of the callback's arguments.
  base::Value::List nodes;
  nodes.Append(std::move(node));
  base::Value::List values;
  values.Append(std::move(nodes));
  std::string error =
      Check(*signature, Kind::kResponse, std::move(values), false, true);
  // Only the reason is searched for. The full text may also carry the path down to the point where
  // the check gave up, and comparing that would tie the test to the exact depth limit. Any limit
  // that this tree exceeds satisfies it.
  EXPECT_NE(error.find("Value nests too deeply."), std::string::npos);
}

}  // namespace
}  // namespace extensions
