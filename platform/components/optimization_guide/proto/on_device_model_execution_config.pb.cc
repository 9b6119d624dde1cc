/*
 * Turns the feature configuration into protocol-buffer wire bytes and back. Encoding works from
 * the inside out: an Encode overload returns the bytes of one message, and its caller embeds them
 * as a length-delimited field. Decoding runs the other way, with Reader consuming a view of the
 * input and nested bytes going to the Decode overload of their type. Decoding is strict, so an
 * unknown field number or a wrong wire type at any depth fails the whole parse, which
 * ParseFromString turns into an emptied message.
 */
#include "components/optimization_guide/proto/on_device_model_execution_config.pb.h"

#include <utility>

namespace optimization_guide::proto {

namespace {

// Field numbers of the wire form.
//   OnDeviceModelExecutionFeatureConfig: 1 feature, 2 input_config,
//     3 output_config.
//   OnDeviceModelExecutionInputConfig: 1 request_base_name,
//     2 execute_substitutions (repeated).
//   StringSubstitution: 1 string_template, 2 substitutions (repeated).
//   SubstitutionArgument: 1 raw_string, 2 proto_field.
//   ProtoField: 1 tag_numbers (repeated, one varint each).
//   OnDeviceModelExecutionOutputConfig: 1 proto_type, 2 proto_field.
constexpr uint32_t kVarint = 0;
// Strings and nested messages share this wire type, so only the field number tells them apart.
constexpr uint32_t kLengthDelimited = 2;

// Emits seven bits per byte, lowest group first, with the high bit set on every byte but the last.
// 300 becomes 0xac 0x02, and zero still takes one byte.
void WriteVarint(uint64_t value, std::string* out) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

// The field is widened before the shift so that no high bits are lost. Field 2 with a
// length-delimited value gives (2 << 3) | 2, the byte 0x12.
void WriteTag(uint32_t field, uint32_t wire_type, std::string* out) {
  WriteVarint((uint64_t{field} << 3) | wire_type, out);
}

void WriteInt32(uint32_t field, int32_t value, std::string* out) {
  WriteTag(field, kVarint, out);
  // Negative numbers take ten bytes, as sign-extended 64-bit values.
  WriteVarint(static_cast<uint64_t>(static_cast<int64_t>(value)), out);
}

// Empty `bytes` still produce a tag and a zero length, so the reader can tell a present but empty
// field from an absent one.
void WriteBytes(uint32_t field, std::string_view bytes, std::string* out) {
  WriteTag(field, kLengthDelimited, out);
  WriteVarint(bytes.size(), out);
  out->append(bytes);
}

// Writes a separate tag for each number and keeps their order, since the order is the path: {3, 1,
// 2} becomes 08 03 08 01 08 02.
std::string Encode(const ProtoField& field) {
  std::string out;
  for (int32_t tag : field.tag_numbers)
    WriteInt32(1, tag, &out);
  return out;
}

std::string Encode(const SubstitutionArgument& argument) {
  std::string out;
  // Tests presence, not emptiness: an empty raw string is written as 0a 00 and comes back set. If
  // both members are set, only the raw string is written.
  if (argument.raw_string)
    WriteBytes(1, *argument.raw_string, &out);
  else if (argument.proto_field)
    WriteBytes(2, Encode(*argument.proto_field), &out);
  return out;
}

std::string Encode(const StringSubstitution& substitution) {
  std::string out;
  if (!substitution.string_template.empty())
    WriteBytes(1, substitution.string_template, &out);
  // An argument with neither member set is still written, as 12 00, so the number and order of the
  // arguments survive.
  for (const SubstitutionArgument& argument : substitution.substitutions)
    WriteBytes(2, Encode(argument), &out);
  return out;
}

std::string Encode(const OnDeviceModelExecutionInputConfig& input) {
  std::string out;
  if (!input.request_base_name.empty())
    WriteBytes(1, input.request_base_name, &out);
  for (const StringSubstitution& substitution : input.execute_substitutions)
    WriteBytes(2, Encode(substitution), &out);
  return out;
}

std::string Encode(const OnDeviceModelExecutionOutputConfig& output) {
  std::string out;
  if (!output.proto_type.empty())
    WriteBytes(1, output.proto_type, &out);
  // Written even when the path is empty; decoding the zero-length field adds no tag numbers, so
  // the result is equal.
  WriteBytes(2, Encode(output.proto_field), &out);
  return out;
}

// Reads the fields of one message.
class Reader {
 public:
  // Keeps a view, not a copy: the bytes must outlive the reader and the views that ReadBytes hands
  // out.
  explicit Reader(std::string_view data) : data_(data) {}

  bool AtEnd() const { return data_.empty(); }

  // Accepts at most ten bytes (shifts 0 to 63) and fails if the input ends first or the tenth byte
  // still asks for more. `value` is set only on success, but the bytes read are consumed either
  // way, so callers give up after a failure.
  bool ReadVarint(uint64_t* value) {
    uint64_t result = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (data_.empty())
        return false;
      const uint8_t byte = static_cast<uint8_t>(data_.front());
      data_.remove_prefix(1);
      result |= uint64_t{byte & 0x7fu} << shift;
      if (!(byte & 0x80)) {
        *value = result;
        return true;
      }
    }
    return false;
  }

  bool ReadTag(uint32_t* field, uint32_t* wire_type) {
    uint64_t tag = 0;
    // Bounding the tag to 32 bits makes the narrowing casts below lossless. Field number 0 is
    // refused.
    if (!ReadVarint(&tag) || tag > 0xffffffffu || (tag >> 3) == 0)
      return false;
    *field = static_cast<uint32_t>(tag >> 3);
    *wire_type = static_cast<uint32_t>(tag & 7);
    return true;
  }

  bool ReadInt32(uint32_t wire_type, int32_t* value) {
    uint64_t raw = 0;
    if (wire_type != kVarint || !ReadVarint(&raw))
      return false;
    const int64_t wide = static_cast<int64_t>(raw);
    // Refuses a value outside the 32-bit range instead of truncating it: 80 80 80 80 10 is 2^32,
    // which a plain cast would turn into 0.
    if (wide < INT32_MIN || wide > INT32_MAX)
      return false;
    *value = static_cast<int32_t>(wide);
    return true;
  }

  bool ReadBytes(uint32_t wire_type, std::string_view* bytes) {
    uint64_t size = 0;
    // The size is compared with what is left after the length itself was read. Without this check
    // substr would quietly shorten the result and remove_prefix would go past the end.
    if (wire_type != kLengthDelimited || !ReadVarint(&size) ||
        size > data_.size()) {
      return false;
    }
    *bytes = data_.substr(0, size);
    data_.remove_prefix(size);
    return true;
  }

 private:
  std::string_view data_;
};

// Calls `on_field` with the number and bytes of each field of `data`, all of
// which must be length-delimited; false at the first field it refuses or
// that does not decode.
template <typename OnField>
bool ForEachBytesField(std::string_view data, OnField on_field) {
  Reader reader(data);
  while (!reader.AtEnd()) {
    uint32_t number = 0;
    uint32_t wire_type = 0;
    std::string_view bytes;
    if (!reader.ReadTag(&number, &wire_type) ||
        !reader.ReadBytes(wire_type, &bytes) || !on_field(number, bytes)) {
      return false;
    }
  }
  return true;
}

// Appends without clearing, so the caller decides between a fresh path and a merge. Packed lists
// are refused, because they arrive length-delimited and ReadInt32 wants a varint.
bool Decode(std::string_view data, ProtoField* field) {
  Reader reader(data);
  while (!reader.AtEnd()) {
    uint32_t number = 0;
    uint32_t wire_type = 0;
    int32_t tag = 0;
    if (!reader.ReadTag(&number, &wire_type) || number != 1 ||
        !reader.ReadInt32(wire_type, &tag)) {
      return false;
    }
    field->tag_numbers.push_back(tag);
  }
  return true;
}

bool Decode(std::string_view data, SubstitutionArgument* argument) {
  return ForEachBytesField(data, [&](uint32_t number, std::string_view bytes) {
    if (number == 1) {
      // Clearing the other member here and in the branch below keeps at most one set, whichever
      // field came last.
      argument->proto_field.reset();
      argument->raw_string = std::string(bytes);
    } else if (number == 2) {
      // Decoding into a local makes a second field 2 replace the earlier path instead of extending
      // it, and leaves the argument alone on failure.
      ProtoField field;
      if (!Decode(bytes, &field))
        return false;
      argument->raw_string.reset();
      argument->proto_field = std::move(field);
    } else {
      return false;
    }
    return true;
  });
}

bool Decode(std::string_view data, StringSubstitution* substitution) {
  return ForEachBytesField(data, [&](uint32_t number, std::string_view bytes) {
    if (number == 1) {
      substitution->string_template = std::string(bytes);
    } else if (number == 2) {
      SubstitutionArgument argument;
      if (!Decode(bytes, &argument))
        return false;
      // Repeated fields append in wire order, while a second string_template overwrites the first.
      substitution->substitutions.push_back(std::move(argument));
    } else {
      return false;
    }
    return true;
  });
}

bool Decode(std::string_view data, OnDeviceModelExecutionInputConfig* input) {
  return ForEachBytesField(data, [&](uint32_t number, std::string_view bytes) {
    if (number == 1) {
      input->request_base_name = std::string(bytes);
    } else if (number == 2) {
      StringSubstitution substitution;
      if (!Decode(bytes, &substitution))
        return false;
      input->execute_substitutions.push_back(std::move(substitution));
    } else {
      return false;
    }
    return true;
  });
}

bool Decode(std::string_view data, OnDeviceModelExecutionOutputConfig* output) {
  return ForEachBytesField(data, [&](uint32_t number, std::string_view bytes) {
    if (number == 1) {
      output->proto_type = std::string(bytes);
    } else if (number == 2) {
      // A message field given twice merges, as the wire form has it.
      if (!Decode(bytes, &output->proto_field))
        return false;
    } else {
      return false;
    }
    return true;
  });
}

}  // namespace

std::string OnDeviceModelExecutionFeatureConfig::SerializeAsString() const {
  std::string out;
  if (feature != 0)
    WriteInt32(1, feature, &out);
  // Both nested messages are written even at their defaults; only a zero `feature` is left out. A
  // default configuration becomes 12 00 1a 02 12 00.
  WriteBytes(2, Encode(input_config), &out);
  WriteBytes(3, Encode(output_config), &out);
  return out;
}

bool OnDeviceModelExecutionFeatureConfig::ParseFromString(
    std::string_view data) {
  // Decoding into a fresh message keeps old contents of this one from mixing with the repeated
  // fields. Empty `data` skips the loop and succeeds with the defaults.
  OnDeviceModelExecutionFeatureConfig parsed;
  Reader reader(data);
  while (!reader.AtEnd()) {
    uint32_t number = 0;
    uint32_t wire_type = 0;
    bool ok = reader.ReadTag(&number, &wire_type);
    if (ok && number == 1) {
      ok = reader.ReadInt32(wire_type, &parsed.feature);
    } else if (ok && (number == 2 || number == 3)) {
      std::string_view bytes;
      ok = reader.ReadBytes(wire_type, &bytes) &&
           (number == 2 ? Decode(bytes, &parsed.input_config)
                        : Decode(bytes, &parsed.output_config));
    } else {
      ok = false;
    }
    if (!ok) {
      *this = OnDeviceModelExecutionFeatureConfig();
      return false;
    }
  }
  *this = std::move(parsed);
  return true;
}

}  // namespace optimization_guide::proto
