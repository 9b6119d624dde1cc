// Feeds arbitrary bytes to the strict JSON reader. Whatever it accepts, the
// writer must write, and the reader must read back to an equal value, in
// both the compact and the pretty form; writing again gives the same text.
// "Equal" lets a double that holds an integer come back as that int: the
// writer writes 2.4e3 as 2400 on purpose.
// Every input is also written as one string value, which must read back as
// a string.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/values.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    abort();
  }
}

// Equal values, except that an int and a double of the same value match.
bool SameJson(const base::Value& a, const base::Value& b) {
  if ((a.is_int() || a.is_double()) && (b.is_int() || b.is_double())) {
    return a.GetDouble() == b.GetDouble();
  }
  if (a.type() != b.type()) {
    return false;
  }
  if (a.is_list()) {
    const base::Value::List& la = a.GetList();
    const base::Value::List& lb = b.GetList();
    if (la.size() != lb.size()) {
      return false;
    }
    for (size_t i = 0; i < la.size(); ++i) {
      if (!SameJson(la[i], lb[i])) {
        return false;
      }
    }
    return true;
  }
  if (a.is_dict()) {
    const base::Value::Dict& da = a.GetDict();
    const base::Value::Dict& db = b.GetDict();
    if (da.size() != db.size()) {
      return false;
    }
    for (const auto [key, value] : da) {
      const base::Value* other = db.Find(key);
      if (!other || !SameJson(value, *other)) {
        return false;
      }
    }
    return true;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::optional<base::Value> value = base::JSONReader::Read(input);
  std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(input);
  Check(dict.has_value() == (value.has_value() && value->is_dict()));
  if (value) {
    std::string compact;
    Check(base::JSONWriter::Write(*value, &compact));
    Check(compact.find('\n') == std::string::npos);
    std::optional<base::Value> again = base::JSONReader::Read(compact);
    Check(again.has_value());
    Check(SameJson(*again, *value));
    std::string compact_again;
    Check(base::JSONWriter::Write(*again, &compact_again));
    Check(compact_again == compact);

    std::string pretty;
    Check(base::JSONWriter::WriteWithOptions(
        *value, base::JSONWriter::OPTIONS_PRETTY_PRINT, &pretty));
    std::optional<base::Value> from_pretty = base::JSONReader::Read(pretty);
    Check(from_pretty.has_value());
    Check(SameJson(*from_pretty, *value));
  }

  // Any bytes as a string: the output is always valid JSON.
  std::string as_string;
  Check(base::JSONWriter::Write(base::Value(std::string(input)), &as_string));
  std::optional<base::Value> string_back = base::JSONReader::Read(as_string);
  Check(string_back.has_value() && string_back->is_string());
  return 0;
}
