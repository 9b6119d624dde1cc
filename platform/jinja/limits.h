#ifndef JINJA_LIMITS_H_
#define JINJA_LIMITS_H_

#include <cstddef>
#include <cstdint>

namespace jinja {

// Bounds that keep a template from outside from exhausting the host. A
// template that reaches one fails to parse or render with an error text.
struct Limits {
  // Bytes of template source.
  size_t max_source_bytes = 1 << 20;
  // Nesting of blocks and of expressions, and the height of an expression
  // tree.
  int max_nesting = 64;
  // Macro calls in progress at once.
  int max_call_depth = 32;
  // Bytes of rendered output, and of any one string a render builds.
  size_t max_output_bytes = 8 << 20;
  // Loop iterations in one render, over all loops.
  uint64_t max_loop_iterations = 1000000;
  // Items of one range().
  int64_t max_range = 100000;
  // Nesting of lists and mappings a render builds.
  int max_value_nesting = 64;
  // Namespaces one render may make.
  size_t max_namespaces = 10000;
  // Work units in one render: one per expression, statement and loop
  // iteration, four per item of each list or mapping built and one per 8
  // bytes of each string built. This also bounds the memory a render holds.
  uint64_t max_work = 20000000;
};

}  // namespace jinja

#endif  // JINJA_LIMITS_H_
