#ifndef BASE_TEST_METRICS_HISTOGRAM_TESTER_H_
#define BASE_TEST_METRICS_HISTOGRAM_TESTER_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace base {

// Sees only the samples recorded since its construction, so a test does
// not depend on what ran before it.
class HistogramTester {
 public:
  HistogramTester();
  HistogramTester(const HistogramTester&) = delete;
  HistogramTester& operator=(const HistogramTester&) = delete;
  ~HistogramTester();

  // Sample -> count since construction.
  std::map<int64_t, int64_t> GetSamples(std::string_view name) const;
  int64_t GetBucketCount(std::string_view name, int64_t sample) const;
  int64_t GetTotalCount(std::string_view name) const;

  // GoogleTest expectations on the above.
  void ExpectUniqueSample(std::string_view name,
                          int64_t sample,
                          int64_t count) const;
  void ExpectBucketCount(std::string_view name,
                         int64_t sample,
                         int64_t count) const;
  void ExpectTotalCount(std::string_view name, int64_t count) const;

 private:
  const std::map<std::string, std::map<int64_t, int64_t>, std::less<>>
      at_start_;
};

}  // namespace base

#endif  // BASE_TEST_METRICS_HISTOGRAM_TESTER_H_
