// Feeds the same bytes to the reader and to the reference reader of the
// same contract (a different JSON library). Both must accept or both
// refuse, at the default depth and at a small one; when they accept, the
// values must be identical, types and the sign of zero included.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/json/json_reader.h"
#include "base/json/test/json_reference_reader.h"
#include "base/values.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    abort();
  }
}

void Compare(std::string_view input, size_t max_depth) {
  std::optional<base::Value> value =
      base::JSONReader::Read(input, base::JSON_PARSE_RFC, max_depth);
  std::optional<base::Value> reference =
      base::test::ReadJSONForReference(input, max_depth);
  Check(value.has_value() == reference.has_value());
  if (value) {
    Check(base::test::IdenticalJSONValues(*value, *reference));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Compare(input, base::kAbsoluteMaxDepth);
  // The first byte picks a small depth limit, to reach its edge often.
  if (size > 0) {
    Compare(input.substr(1), data[0] % 8);
  }
  return 0;
}
