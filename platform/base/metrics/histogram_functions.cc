/*
 * Turns each kind of sample into an integer and counts it in StatisticsRecorder under the
 * histogram's name.
 */
#include "base/metrics/histogram_functions.h"

#include <algorithm>

#include "base/metrics/statistics_recorder.h"

namespace base {

void UmaHistogramExactLinear(std::string_view name,
                             int sample,
                             int exclusive_max) {
  // With an `exclusive_max` of 4, a 7 is stored as 4 and a -3 as 0.
  StatisticsRecorder::Record(name, std::clamp(sample, 0, exclusive_max));
}

void UmaHistogramBoolean(std::string_view name, bool sample) {
  StatisticsRecorder::Record(name, sample ? 1 : 0);
}

void UmaHistogramTimes(std::string_view name, TimeDelta sample) {
  StatisticsRecorder::Record(name, sample.InMilliseconds());
}

}  // namespace base
