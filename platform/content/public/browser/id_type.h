#ifndef CONTENT_PUBLIC_BROWSER_ID_TYPE_H_
#define CONTENT_PUBLIC_BROWSER_ID_TYPE_H_

#include <compare>
#include <cstdint>
#include <ostream>

namespace content {

// A 32-bit id that only compares with ids of the same `Tag`. 0 is the null
// id; Next() hands out 1, 2, ... for each tag (UI thread only).
template <typename Tag>
class IdType32 {
 public:
  constexpr IdType32() = default;

  static IdType32 FromUnsafeValue(int32_t value) { return IdType32(value); }
  static IdType32 Next() {
    static int32_t last = 0;
    return IdType32(++last);
  }

  int32_t GetUnsafeValue() const { return value_; }
  int32_t value() const { return value_; }
  bool is_null() const { return value_ == 0; }

  friend auto operator<=>(const IdType32&, const IdType32&) = default;
  friend std::ostream& operator<<(std::ostream& out, const IdType32& id) {
    return out << id.value_;
  }

 private:
  explicit constexpr IdType32(int32_t value) : value_(value) {}

  int32_t value_ = 0;
};

class BrowsingInstance;
using BrowsingInstanceId = IdType32<BrowsingInstance>;

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_ID_TYPE_H_
