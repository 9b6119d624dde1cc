#ifndef BASE_JSON_TEST_JSON_MUTATOR_H_
#define BASE_JSON_TEST_JSON_MUTATOR_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace base::test {

// Near-valid inputs for reader tests: each Mutate() makes one to three
// edits of a valid text (a byte replaced, inserted or deleted), with bytes
// drawn from `bytes`, all from a fixed pseudo-random sequence so a run is
// the same every time.
class JSONMutator {
 public:
  JSONMutator(uint32_t seed, std::string_view bytes)
      : state_(seed), bytes_(bytes) {}

  // The next number of the sequence.
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

  // `seed` must not be empty.
  std::string Mutate(std::string_view seed) {
    std::string json(seed);
    const int edits = 1 + Next() % 3;
    for (int e = 0; e < edits; ++e) {
      const size_t pos = Next() % json.size();
      const char byte = bytes_[Next() % bytes_.size()];
      switch (Next() % 3) {
        case 0:
          json[pos] = byte;
          break;
        case 1:
          json.insert(json.begin() + pos, byte);
          break;
        default:
          if (json.size() > 1) {
            json.erase(pos, 1);
          }
          break;
      }
    }
    return json;
  }

 private:
  uint32_t state_;
  const std::string_view bytes_;
};

}  // namespace base::test

#endif  // BASE_JSON_TEST_JSON_MUTATOR_H_
