#ifndef NET_BASE_URL_UTIL_H_
#define NET_BASE_URL_UTIL_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "url/gurl.h"

namespace net {

// Walks the pairs of a URL's query in order. Pairs are separated by '&';
// a pair's key ends at its first '=' (a pair without one has an empty
// value). Empty pairs are skipped. The URL must outlive the iterator.
class QueryIterator {
 public:
  explicit QueryIterator(const GURL& url);
  QueryIterator(const QueryIterator&) = delete;
  QueryIterator& operator=(const QueryIterator&) = delete;
  ~QueryIterator();

  bool IsAtEnd() const { return at_end_; }
  void Advance();

  // The key and value as they stand in the query.
  std::string_view GetKey() const;
  std::string_view GetValue() const;
  // The value with its escapes decoded and '+' read as a space, as far
  // as base::UnescapeURLComponent() decodes them.
  const std::string& GetUnescapedValue();

  // Where the current pair (key, '=' and value) starts in the query text
  // and how long it is.
  size_t pair_begin() const { return pair_begin_; }
  size_t pair_length() const { return pair_end_ - pair_begin_; }

 private:
  // Finds the next non-empty pair at or after `from`.
  void FindPair(size_t from);

  std::string_view query_;
  bool at_end_ = true;
  size_t pair_begin_ = 0;
  size_t pair_end_ = 0;
  size_t key_end_ = 0;
  std::string unescaped_value_;
};

}  // namespace net

#endif  // NET_BASE_URL_UTIL_H_
