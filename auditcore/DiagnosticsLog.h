// The event-log excerpt of the diagnostics document: the lines of "events.log.4" ... "events.log.1"
// and "events.log" (oldest generation first, lines in file order) whose event name is admitted,
// with only the admitted metric keys kept.
//
// Reading never fails and never follows a symbolic link: each file is opened read-only,
// non-blocking and with O_NOFOLLOW; a file that cannot be opened, is not a regular file or is
// larger than 1,048,576 bytes contributes nothing, as does a read error. Lines are split at "\n";
// empty pieces and pieces longer than 8,192 bytes are skipped, as are lines that are not one JSON
// object with "time" (a whole number within 64 bits), "code" (a string) and "metrics" (an object
// of whole numbers); other keys are ignored. No lock is taken: lines written or rotated while the
// files are read may be missing.
//
// Admitted names: the fixed list of event names; "scan.begin.<reason>" for the known scan
// reasons; "probe.<source in lower case, or unified>.<status word>". Admitted metric keys: the
// fixed list, the probe counter names, and "state_", "kind_" and "svc_" followed by a lower-cased
// vocabulary word. The lists are built once, on first use, and never change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::auditcore {

struct DiagnosticsEntry {
  std::int64_t time = 0;  // milliseconds since 1970
  std::string code;
  std::map<std::string, std::int64_t> metrics;

  bool operator==(const DiagnosticsEntry&) const = default;
};

inline constexpr std::size_t kDiagnosticsMaxFileBytes = 1'048'576;
inline constexpr std::size_t kDiagnosticsMaxLineBytes = 8'192;

std::vector<DiagnosticsEntry> readEventLog(const std::filesystem::path& folder);

// One line (without its line feed) as an entry, all metrics kept; none when malformed.
std::optional<DiagnosticsEntry> decodeEventLine(std::string_view line);

bool isAllowedEventCode(std::string_view code);
bool isAllowedMetricKey(std::string_view key);

}  // namespace zorvan::auditcore
