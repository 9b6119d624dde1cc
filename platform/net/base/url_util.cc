/*
 * Iterates over a URL's query without copying it, keeping offsets into a view of the text.
 * FindPair() sets the offsets for both the constructor and Advance(); an invalid URL or one
 * without a query starts at the end.
 */
#include "net/base/url_util.h"

#include <algorithm>

#include "base/check.h"
#include "base/strings/escape.h"

namespace net {

QueryIterator::QueryIterator(const GURL& url) {
  if (url.is_valid() && url.has_query()) {
    query_ = url.query_piece();
    FindPair(0);
  }
}

QueryIterator::~QueryIterator() = default;

void QueryIterator::FindPair(size_t from) {
  at_end_ = true;
  while (from < query_.size()) {
    size_t end = query_.find('&', from);
    if (end == std::string_view::npos) {
      end = query_.size();
    }
    if (end > from) {
      pair_begin_ = from;
      pair_end_ = end;
      // The '=' found may belong to a later pair or be missing (npos), and the minimum clamps both
      // to the pair's end: for "a&b=1" the first key ends at 1, not 3.
      key_end_ = std::min(end, static_cast<size_t>(query_.find('=', from)));
      at_end_ = false;
      unescaped_value_.clear();
      return;
    }
    from = end + 1;
  }
}

void QueryIterator::Advance() {
  DCHECK(!at_end_);
  FindPair(pair_end_ + 1);
}

std::string_view QueryIterator::GetKey() const {
  DCHECK(!at_end_);
  return query_.substr(pair_begin_, key_end_ - pair_begin_);
}

std::string_view QueryIterator::GetValue() const {
  DCHECK(!at_end_);
  if (key_end_ == pair_end_) {
    return std::string_view();
  }
  return query_.substr(key_end_ + 1, pair_end_ - key_end_ - 1);
}

const std::string& QueryIterator::GetUnescapedValue() {
  DCHECK(!at_end_);
  std::string_view value = GetValue();
  // Decodes once per pair: an empty cache means not decoded yet, which is why FindPair() clears
  // it.
  if (!value.empty() && unescaped_value_.empty()) {
    unescaped_value_ = base::UnescapeURLComponent(
        value,
        base::UnescapeRule::SPACES | base::UnescapeRule::PATH_SEPARATORS |
            base::UnescapeRule::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS |
            base::UnescapeRule::REPLACE_PLUS_WITH_SPACE);
  }
  return unescaped_value_;
}

}  // namespace net
