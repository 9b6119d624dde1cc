#ifndef BASE_SEQUENCE_TOKEN_H_
#define BASE_SEQUENCE_TOKEN_H_

#include <cstdint>

namespace base::internal {

// A number that names the sequence the calling code runs on: that of the
// thread's current default task runner, or, on a thread without one, of
// the thread itself. Never 0; never reused within the process.
uint64_t CurrentSequenceToken();

// A number that names the calling thread. Never 0; never reused.
uint64_t CurrentThreadToken();

// A fresh number for a new sequence.
uint64_t NewSequenceToken();

}  // namespace base::internal

#endif  // BASE_SEQUENCE_TOKEN_H_
