#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_VECTOR_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_VECTOR_H_

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace WTF {

// A growable array that grows as the engine's does: when full, by a
// quarter of its capacity plus one, and to at least 4 elements.
template <typename T>
class Vector : public std::vector<T> {
 public:
  using std::vector<T>::vector;

  void push_back(const T& value) {
    Grow();
    std::vector<T>::push_back(value);
  }
  void push_back(T&& value) {
    Grow();
    std::vector<T>::push_back(std::move(value));
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    Grow();
    return std::vector<T>::emplace_back(std::forward<Args>(args)...);
  }
  size_t size() const { return std::vector<T>::size(); }
  bool Contains(const T& value) const {
    return std::find(this->begin(), this->end(), value) != this->end();
  }

 private:
  void Grow() {
    size_t capacity = this->capacity();
    if (this->size() < capacity)
      return;
    this->reserve(std::max<size_t>(4, capacity + capacity / 4 + 1));
  }
};

}  // namespace WTF

using WTF::Vector;

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_VECTOR_H_
