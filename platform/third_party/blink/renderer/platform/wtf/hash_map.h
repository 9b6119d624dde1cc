#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_HASH_MAP_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_HASH_MAP_H_

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

namespace WTF {

// Hashes a key as the engine's tables do: strings by their cached hash,
// everything else by the standard hash.
template <typename T>
struct DefaultHash : std::hash<T> {};
template <>
struct DefaultHash<String> {
  // The null string equals the empty one, so it hashes as the empty one.
  size_t operator()(const String& s) const {
    return s.IsNull() ? StringHasher::Hash24(nullptr, 0) : s.Hash();
  }
};

template <typename K, typename V>
class HashMap : public std::unordered_map<K, V, DefaultHash<K>> {
 public:
  using std::unordered_map<K, V, DefaultHash<K>>::unordered_map;
  bool Contains(const K& key) const { return this->find(key) != this->end(); }
};

template <typename T>
class HashSet : public std::unordered_set<T, DefaultHash<T>> {
 public:
  using std::unordered_set<T, DefaultHash<T>>::unordered_set;
  bool Contains(const T& value) const {
    return this->find(value) != this->end();
  }
};

}  // namespace WTF

using WTF::HashMap;
using WTF::HashSet;

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_HASH_MAP_H_
