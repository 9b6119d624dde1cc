/*
 * Measures histograms by difference: the constructor copies the counts recorded so far, and
 * GetSamples subtracts that copy from the current ones. The other getters and the expectations
 * build on GetSamples, so they share its view. The recorder itself is never reset.
 */
#include "base/test/metrics/histogram_tester.h"

#include "base/metrics/statistics_recorder.h"
#include "gtest/gtest.h"

namespace base {

HistogramTester::HistogramTester() : at_start_(StatisticsRecorder::GetAll()) {}

HistogramTester::~HistogramTester() = default;

std::map<int64_t, int64_t> HistogramTester::GetSamples(
    std::string_view name) const {
  std::map<int64_t, int64_t> samples = StatisticsRecorder::GetSamples(name);
  auto start = at_start_.find(name);
  if (start != at_start_.end()) {
    for (const auto& [sample, count] : start->second) {
      // With {5: 2} at the start and {5: 3, 7: 1} now, the result is {5: 1, 7: 1}.
      samples[sample] -= count;
    }
  }
  // Samples seen only before construction come to 0 here. They must go, or the whole-map
  // comparison in ExpectUniqueSample would fail on them.
  std::erase_if(samples, [](const auto& entry) { return entry.second == 0; });
  return samples;
}

int64_t HistogramTester::GetBucketCount(std::string_view name,
                                        int64_t sample) const {
  std::map<int64_t, int64_t> samples = GetSamples(name);
  auto it = samples.find(sample);
  return it == samples.end() ? 0 : it->second;
}

int64_t HistogramTester::GetTotalCount(std::string_view name) const {
  int64_t total = 0;
  for (const auto& [sample, count] : GetSamples(name)) {
    total += count;
  }
  return total;
}

void HistogramTester::ExpectUniqueSample(std::string_view name,
                                         int64_t sample,
                                         int64_t count) const {
  std::map<int64_t, int64_t> expected;
  // A count of 0 leaves the map empty, which expects no new samples of any value, not just of this
  // one.
  if (count) {
    expected[sample] = count;
  }
  EXPECT_EQ(expected, GetSamples(name)) << "histogram " << name;
}

void HistogramTester::ExpectBucketCount(std::string_view name,
                                        int64_t sample,
                                        int64_t count) const {
  EXPECT_EQ(count, GetBucketCount(name, sample))
      << "histogram " << name << ", sample " << sample;
}

void HistogramTester::ExpectTotalCount(std::string_view name,
                                       int64_t count) const {
  EXPECT_EQ(count, GetTotalCount(name)) << "histogram " << name;
}

}  // namespace base
