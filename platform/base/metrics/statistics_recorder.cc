/*
 * Counts samples in one process-wide map behind a single lock. Record adds to the map, and the two
 * readers return copies, so a caller can walk a result while other threads go on recording.
 */
#include "base/metrics/statistics_recorder.h"

#include "base/synchronization/lock.h"

namespace base {
namespace {

struct Histograms {
  Lock lock;
  // The transparent std::less<> lets find() take a string_view without building a std::string.
  std::map<std::string, std::map<int64_t, int64_t>, std::less<>> samples;
};

Histograms& GetHistograms() {
  // Never deleted, so samples can still be recorded while static objects are destroyed at exit.
  static Histograms* histograms = new Histograms();
  return *histograms;
}

}  // namespace

// static
void StatisticsRecorder::Record(std::string_view name, int64_t sample) {
  Histograms& histograms = GetHistograms();
  AutoLock hold(histograms.lock);
  auto it = histograms.samples.find(name);
  if (it == histograms.samples.end()) {
    it = histograms.samples
             .emplace(std::string(name), std::map<int64_t, int64_t>())
             .first;
  }
  // A sample seen for the first time starts at 0 and becomes 1.
  ++it->second[sample];
}

// static
std::map<int64_t, int64_t> StatisticsRecorder::GetSamples(
    std::string_view name) {
  Histograms& histograms = GetHistograms();
  AutoLock hold(histograms.lock);
  auto it = histograms.samples.find(name);
  return it == histograms.samples.end() ? std::map<int64_t, int64_t>()
                                        : it->second;
}

// static
std::map<std::string, std::map<int64_t, int64_t>, std::less<>>
StatisticsRecorder::GetAll() {
  Histograms& histograms = GetHistograms();
  AutoLock hold(histograms.lock);
  return histograms.samples;
}

}  // namespace base
