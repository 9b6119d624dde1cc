#ifndef BASE_JSON_JSON_NUMBER_H_
#define BASE_JSON_JSON_NUMBER_H_

#include <optional>
#include <string_view>

#include "base/values.h"

namespace base::internal {

// The JSON reader's rule for numbers. `text` is a number token that matches
// the JSON number grammar, with '.' as the decimal point. Gives an int when
// the token has no fraction or exponent and fits, else a double; a value
// too small for any double becomes zero of its sign. Fails only when the
// number is beyond the range of a finite double.
std::optional<Value> JSONNumberToValue(std::string_view text);

}  // namespace base::internal

#endif  // BASE_JSON_JSON_NUMBER_H_
