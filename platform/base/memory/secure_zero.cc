#include "base/memory/secure_zero.h"

namespace base {

void SecureZeroBuffer(void* data, size_t size) {
  if (size == 0)
    return;
  // Each store goes through a volatile pointer, so none of them counts as
  // dead. The empty asm then tells the compiler that the memory behind
  // `data` is read, which keeps the stores even across inlining and LTO.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (size_t i = 0; i < size; ++i)
    p[i] = 0;
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

}  // namespace base
