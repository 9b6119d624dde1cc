#ifndef BASE_UNGUESSABLE_TOKEN_H_
#define BASE_UNGUESSABLE_TOKEN_H_

#include <compare>
#include <cstdint>
#include <string>

namespace base {

// 128 random bits that name something without being guessable. A
// default-constructed token is empty and names nothing.
class UnguessableToken {
 public:
  UnguessableToken() = default;

  // A new token from the system's random source; never empty.
  static UnguessableToken Create();

  bool is_empty() const { return high_ == 0 && low_ == 0; }
  explicit operator bool() const { return !is_empty(); }

  // 32 uppercase hexadecimal digits.
  std::string ToString() const;

  friend auto operator<=>(const UnguessableToken&,
                          const UnguessableToken&) = default;

 private:
  uint64_t high_ = 0;
  uint64_t low_ = 0;
};

}  // namespace base

#endif  // BASE_UNGUESSABLE_TOKEN_H_
