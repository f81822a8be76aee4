// The diagnostics document: one compact JSON object (keys sorted at every level, UTF-8) that
// describes the build, the running system, the rule version, how much of the management identity
// is visible, an allow-listed excerpt of the event log (see DiagnosticsLog.h) and the JSON report
// of the last 30 days, embedded as a value:
//   architecture, build, created, deep, events, macOS, management, report, rules, schema, version
// "created" is ISO 8601 UTC with whole seconds; "macOS" is the running system's version as
// major.minor.patch (on Linux the kernel release, as the platform's process information gives
// it). Like the report, the document carries only vocabulary words, counts, dates, versions and
// the installation pseudonym.
//
// make() reads the log files itself and takes no lock: callers flush the logger first. Missing or
// unreadable log files give an empty "events"; nothing else can fail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auditcore/Change.h"
#include "auditcore/Snapshot.h"
#include "auditcore/Text.h"

namespace zorvan::auditcore {

// What the document takes from outside its arguments.
struct DiagnosticsFacts {
  std::string version;        // the product version
  std::int64_t build = 0;     // the product build
  std::string architecture;   // the product architecture
  std::string systemVersion;  // "major.minor.patch"
  TimePoint now;              // "created", and the end of the report's window
};

class Diagnostics {
 public:
  static constexpr std::int64_t kReportDays = 30;

  // With the product facts, the running system and the current time; without `logs`, the shared
  // event logger's folder.
  static std::string make(const Snapshot& snapshot, const std::vector<Change>& changes,
                          std::string_view installation, bool deep,
                          const std::optional<std::filesystem::path>& logs = std::nullopt);
  static std::string make(const Snapshot& snapshot, const std::vector<Change>& changes,
                          std::string_view installation, bool deep,
                          const std::filesystem::path& logs, const DiagnosticsFacts& facts);

  static DiagnosticsFacts currentFacts();
  // "major.minor.patch" of a kernel release such as "6.1.0-18-amd64" or "5.15": the leading
  // dot-separated decimal numbers, missing ones written as 0.
  static std::string systemVersion(std::string_view release);

  Diagnostics() = delete;
};

}  // namespace zorvan::auditcore
