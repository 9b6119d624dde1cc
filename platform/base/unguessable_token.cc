/*
 * Draws random 128-bit tokens, trying again if all bits are zero, and writes them as fixed-width
 * text.
 */
#include "base/unguessable_token.h"

#include <cstdio>

#include "base/rand_util.h"

namespace base {

UnguessableToken UnguessableToken::Create() {
  UnguessableToken token;
  do {
    RandBytes(&token.high_, sizeof(token.high_));
    RandBytes(&token.low_, sizeof(token.low_));
  } while (token.is_empty());
  return token;
}

std::string UnguessableToken::ToString() const {
  // Two halves of 16 zero-padded digits, plus the terminating null.
  char text[33];
  std::snprintf(text, sizeof(text), "%016llX%016llX",
                static_cast<unsigned long long>(high_),
                static_cast<unsigned long long>(low_));
  return text;
}

}  // namespace base
