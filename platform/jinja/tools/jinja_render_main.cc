// Renders a batch of templates for the differential test against the
// reference engine. Reads a JSON array of cases from stdin:
//   {"template": "...", "context": {...}, "trim_blocks": true,
//    "lstrip_blocks": true, "now_us": 0}
// where now_us, the time strftime_now sees, is in microseconds since the
// Unix epoch on a UTC wall clock.
// and writes a JSON array of results: {"ok": bool, "output": "...",
// "error": "..."}.

#include <iostream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "jinja/template.h"

namespace {

using Json = nlohmann::ordered_json;

jinja::Value FromJson(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null:
      return jinja::Value::None();
    case Json::value_t::boolean:
      return jinja::Value(json.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return jinja::Value(json.get<int64_t>());
    case Json::value_t::number_float:
      return jinja::Value(json.get<double>());
    case Json::value_t::string:
      return jinja::Value(json.get<std::string>());
    case Json::value_t::array: {
      jinja::ValueList items;
      for (const Json& item : json)
        items.push_back(FromJson(item));
      return jinja::Value::List(std::move(items));
    }
    case Json::value_t::object: {
      jinja::ValuePairs items;
      for (auto it = json.begin(); it != json.end(); ++it)
        items.emplace_back(jinja::Value(it.key()), FromJson(it.value()));
      return jinja::Value::Dict(std::move(items));
    }
    default:
      return jinja::Value();
  }
}

}  // namespace

int main() {
  std::string input((std::istreambuf_iterator<char>(std::cin)),
                    std::istreambuf_iterator<char>());
  Json cases = Json::parse(input, nullptr, /*allow_exceptions=*/false);
  if (!cases.is_array()) {
    std::cerr << "expected a JSON array of cases\n";
    return 1;
  }
  Json results = Json::array();
  for (const Json& c : cases) {
    jinja::Options options;
    options.trim_blocks = c.value("trim_blocks", true);
    options.lstrip_blocks = c.value("lstrip_blocks", true);
    const int64_t now_us = c.value("now_us", int64_t{0});
    options.clock = [now_us] {
      return base::Time::UnixEpoch() + base::Microseconds(now_us);
    };
    options.utc_offset_minutes = 0;
    jinja::Environment environment(options);
    std::string error;
    Json result = Json::object();
    if (!environment.AddTemplate("chat", c.value("template", ""), &error)) {
      result["ok"] = false;
      result["error"] = error;
    } else {
      auto text = environment.GetTemplate("chat")->Render(
          FromJson(c.value("context", Json::object())), &error);
      result["ok"] = text.has_value();
      result["output"] = text.value_or("");
      result["error"] = error;
    }
    results.push_back(std::move(result));
  }
  std::cout << results.dump(-1, ' ', false, Json::error_handler_t::replace);
  return 0;
}
