#ifndef BASE_METRICS_STATISTICS_RECORDER_H_
#define BASE_METRICS_STATISTICS_RECORDER_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace base {

// The process's histograms: for each name, how often each sample was
// recorded. Any thread.
class StatisticsRecorder {
 public:
  StatisticsRecorder() = delete;

  static void Record(std::string_view name, int64_t sample);
  // Sample -> count for `name`; empty when nothing was recorded.
  static std::map<int64_t, int64_t> GetSamples(std::string_view name);
  // Every histogram: name -> (sample -> count).
  static std::map<std::string, std::map<int64_t, int64_t>, std::less<>>
  GetAll();
};

}  // namespace base

#endif  // BASE_METRICS_STATISTICS_RECORDER_H_
