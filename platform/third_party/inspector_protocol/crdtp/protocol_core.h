#ifndef THIRD_PARTY_INSPECTOR_PROTOCOL_CRDTP_PROTOCOL_CORE_H_
#define THIRD_PARTY_INSPECTOR_PROTOCOL_CRDTP_PROTOCOL_CORE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/values.h"

namespace crdtp {

// The errors met while parameters are read, each naming its field.
class DeserializerState {
 public:
  struct Error {
    std::string field;
    std::string message;
  };

  void AddError(std::string_view field, std::string_view message);
  // An error of the field being read.
  void AddFieldError(std::string_view message) {
    AddError(current_field_, message);
  }
  void set_current_field(std::string_view field) { current_field_ = field; }
  bool status_ok() const { return errors_.empty(); }
  const std::vector<Error>& errors() const { return errors_; }
  // "field: message", one per error, joined by "; ".
  std::string ErrorMessage() const;

 private:
  std::vector<Error> errors_;
  std::string_view current_field_;
};

// Reads a string value; for any other type stores nothing, adds an error
// and returns false.
bool DeserializeString(const base::Value& value,
                       std::string* out,
                       DeserializerState* state);

// The fields an object of type T is read from. The table must be sorted by
// name in byte order: keys are looked up in it by ordered search. At most
// 32 fields.
template <typename T>
class DeserializerDescriptor {
 public:
  struct Field {
    std::string_view name;
    bool is_optional;
    // Stores the value into its member of `obj`; for a value of the wrong
    // type adds an error to `state` and returns false.
    bool (*deserializer)(const base::Value& value,
                         T* obj,
                         DeserializerState* state);
  };

  constexpr explicit DeserializerDescriptor(std::span<const Field> fields)
      : fields_(fields), mandatory_field_mask_(ComputeMask(fields)) {}

  // Bit i is set for a mandatory field i.
  constexpr uint32_t mandatory_field_mask() const {
    return mandatory_field_mask_;
  }
  constexpr std::span<const Field> fields() const { return fields_; }

  // The field named `name`, or null.
  constexpr const Field* FindField(std::string_view name) const {
    size_t low = 0;
    size_t high = fields_.size();
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      const int order = fields_[mid].name.compare(name);
      if (order == 0) {
        return &fields_[mid];
      }
      if (order < 0) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return nullptr;
  }

  // Reads `params` (null for none) into `obj`. Keys the table does not
  // know are ignored. Each value of the wrong type and each missing
  // mandatory field adds an error; true when there is none.
  bool Deserialize(const base::Value::Dict* params,
                   T* obj,
                   DeserializerState* state) const {
    uint32_t seen = 0;
    if (params) {
      for (const auto& [key, value] : *params) {
        const Field* field = FindField(key);
        if (!field) {
          continue;
        }
        seen |= 1u << (field - fields_.data());
        state->set_current_field(field->name);
        field->deserializer(value, obj, state);
      }
    }
    const uint32_t missing = mandatory_field_mask_ & ~seen;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (missing & (1u << i)) {
        state->AddError(fields_[i].name, "value expected");
      }
    }
    return state->status_ok();
  }

  // Whether `fields` is sorted by name in byte order, without repeats.
  static constexpr bool IsSorted(std::span<const Field> fields) {
    for (size_t i = 1; i < fields.size(); ++i) {
      if (!(fields[i - 1].name < fields[i].name)) {
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr uint32_t ComputeMask(std::span<const Field> fields) {
    uint32_t mask = 0;
    for (size_t i = 0; i < fields.size() && i < 32; ++i) {
      if (!fields[i].is_optional) {
        mask |= 1u << i;
      }
    }
    return mask;
  }

  std::span<const Field> fields_;
  uint32_t mandatory_field_mask_;
};

}  // namespace crdtp

#endif  // THIRD_PARTY_INSPECTOR_PROTOCOL_CRDTP_PROTOCOL_CORE_H_
