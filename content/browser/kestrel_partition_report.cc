/*
 * Turns a broken partition invariant into an ERROR log block plus a crash dump request, after
 * which the process carries on. A report allocates its crash keys through ReportKeys, then hands
 * them to Run with their values, paired by index. Run sets the keys before it asks for the dump
 * and clears them afterwards, so they do not stick to a later, unrelated dump.
 * DescribePartitionForReport gives partitions one printed form.
 */
#include "content/browser/kestrel_partition_report.h"

#include "base/check.h"
#include "base/debug/dump_without_crashing.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/time/time.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/storage_partition_config.h"

namespace content {

std::string DescribePartitionForReport(const StoragePartition* partition) {
  if (!partition) {
    return "<null>";
  }
  const StoragePartitionConfig& config = partition->GetConfig();
  std::string text = "{";
  if (config.partition_domain().empty()) {
    text += "default";
  } else {
    text += "partition_domain='" + config.partition_domain() +
            "' partition_name='" + config.partition_name() + "'";
  }
  if (config.in_memory()) {
    text += " in_memory";
  }
  const auto mode = config.fallback_to_partition_domain_for_blob_urls();
  if (mode != StoragePartitionConfig::FallbackMode::kNone) {
    text += " fallback_mode=" + std::to_string(static_cast<int32_t>(mode));
  }
  return text + "}";
}

namespace kestrel_partition_report {
namespace {

// A break is dumped at most this often per report; the log block is
// written every time.
constexpr base::TimeDelta kTimeBetweenDumps = base::Seconds(600);
// Field names are padded to this width before " = ".
constexpr size_t kFieldNameWidth = 20;

}  // namespace

ReportKeys::ReportKeys(std::span<const KeySpec> specs) {
  for (const KeySpec& spec : specs) {
    // A null result is stored too, so index i keeps matching spec i and its value.
    keys_.push_back(base::debug::AllocateCrashKeyString(spec.name, spec.size));
  }
}

ReportKeys::~ReportKeys() = default;

void Run(const ReportSpec& spec,
         const ReportKeys& keys,
         const std::vector<std::string>& key_values,
         const std::vector<Field>& fields) {
  DCHECK_EQ(keys.size(), key_values.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    base::debug::SetCrashKeyString(keys.key(i), key_values[i]);
  }

  // With ERROR filtered out no text is built, while the keys and the dump request are unaffected.
  if (logging::ShouldCreateLogMessage(logging::LOGGING_ERROR)) {
    logging::LogMessage message(spec.log_file, spec.log_line,
                                logging::LOGGING_ERROR);
    std::ostream& out = message.stream();
    out << '\n' << spec.banner << '\n';
    for (const char* line : spec.explanation) {
      out << line << '\n';
    }
    out << spec.runbook << '\n';
    for (const Field& field : fields) {
      std::string name(field.name);
      // Without this check resize() would cut a name longer than the column.
      if (name.size() < kFieldNameWidth) {
        name.resize(kFieldNameWidth, ' ');
      }
      out << "  " << name << "= " << field.value << '\n';
    }
    out << std::string(spec.rule_length, '=');
  }

  // The throttle goes by this location, so reports with different dump lines do not hold each
  // other back.
  base::debug::DumpWithoutCrashing(
      base::Location(spec.function_name, spec.file_stem, spec.dump_line),
      kTimeBetweenDumps);

  // Also reached when the throttle drops the dump.
  for (size_t i = 0; i < keys.size(); ++i) {
    base::debug::ClearCrashKeyString(keys.key(i));
  }
}

const char* KeyBool(bool value) {
  return value ? "true" : "false";
}

}  // namespace kestrel_partition_report
}  // namespace content
