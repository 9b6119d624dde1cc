#ifndef BASE_METRICS_HISTOGRAM_FUNCTIONS_H_
#define BASE_METRICS_HISTOGRAM_FUNCTIONS_H_

#include <string_view>
#include <type_traits>

#include "base/time/time.h"

// The engine's histogram functions. Nothing is uploaded here: every sample
// goes to the process's StatisticsRecorder
// (base/metrics/statistics_recorder.h), where tests read it back through
// base::HistogramTester.

namespace base {

// A sample in [0, exclusive_max); larger ones land in the overflow bucket
// `exclusive_max`, negative ones in bucket 0.
void UmaHistogramExactLinear(std::string_view name,
                             int sample,
                             int exclusive_max);

// An enumeration with a kMaxValue member.
template <typename T>
requires std::is_enum_v<T>
void UmaHistogramEnumeration(std::string_view name, T sample) {
  UmaHistogramExactLinear(name, static_cast<int>(sample),
                          static_cast<int>(T::kMaxValue) + 1);
}

void UmaHistogramBoolean(std::string_view name, bool sample);

// In whole milliseconds.
void UmaHistogramTimes(std::string_view name, TimeDelta sample);

}  // namespace base

#endif  // BASE_METRICS_HISTOGRAM_FUNCTIONS_H_
