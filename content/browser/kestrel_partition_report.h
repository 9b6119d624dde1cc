#ifndef CONTENT_BROWSER_KESTREL_PARTITION_REPORT_H_
#define CONTENT_BROWSER_KESTREL_PARTITION_REPORT_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/debug/crash_logging.h"

namespace content {

class StoragePartition;

// The partition's configuration as the partition reports print it:
// "{default}" or "{partition_domain='d' partition_name='n'}", with
// " in_memory" and " fallback_mode=<n>" where they apply; "<null>" for no
// partition.
std::string DescribePartitionForReport(const StoragePartition* partition);

namespace kestrel_partition_report {

// One crash key of a report's table.
struct KeySpec {
  const char* name;
  base::debug::CrashKeySize size;
};

// A report's crash keys, allocated once, in table order. A key that could
// not be allocated (no crash-key implementation at that moment) stays null
// and is never set.
class ReportKeys {
 public:
  explicit ReportKeys(std::span<const KeySpec> specs);
  ReportKeys(const ReportKeys&) = delete;
  ReportKeys& operator=(const ReportKeys&) = delete;
  ~ReportKeys();

  size_t size() const { return keys_.size(); }
  base::debug::CrashKeyString* key(size_t index) const { return keys_[index]; }

 private:
  std::vector<base::debug::CrashKeyString*> keys_;
};

// One "  name                = value" line of a report block.
struct Field {
  std::string_view name;
  std::string value;
};

// What stays the same between two breaks of one report.
struct ReportSpec {
  // Where the log block says it comes from.
  const char* log_file;
  int log_line;
  const char* banner;
  std::span<const char* const> explanation;
  const char* runbook;
  size_t rule_length;
  // The dump's call site.
  const char* function_name;
  const char* file_stem;
  int dump_line;
};

// Runs a report: sets `keys` to `key_values` in table order, writes the
// block at ERROR when ERROR is let through, asks for a dump (at most one
// per report in 600 seconds) and clears the keys again.
void Run(const ReportSpec& spec,
         const ReportKeys& keys,
         const std::vector<std::string>& key_values,
         const std::vector<Field>& fields);

// "true" or "false", as crash keys carry booleans.
const char* KeyBool(bool value);

}  // namespace kestrel_partition_report
}  // namespace content

#endif  // CONTENT_BROWSER_KESTREL_PARTITION_REPORT_H_
