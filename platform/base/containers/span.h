#ifndef BASE_CONTAINERS_SPAN_H_
#define BASE_CONTAINERS_SPAN_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace base {

inline constexpr std::size_t dynamic_extent = std::dynamic_extent;

template <typename T, std::size_t Extent = std::dynamic_extent>
using span = std::span<T, Extent>;

inline span<const uint8_t> as_byte_span(std::string_view s) {
  return span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()),
                             s.size());
}

inline std::string_view as_string_view(span<const uint8_t> s) {
  return std::string_view(reinterpret_cast<const char*>(s.data()), s.size());
}

}  // namespace base

#endif  // BASE_CONTAINERS_SPAN_H_
