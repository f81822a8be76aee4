// Management work recognised in one line of the management daemons' log stream: a delivery
// (a profile, certificate or declaration installed, removed or applied) or a synchronisation with
// the management server. Also the restart delays of the log process.
//
// Lines are untrusted. parse() never fails beyond returning nothing: lines of kMaxLineBytes or
// more, text that is not a JSON object, other processes and unrecognised messages all give
// nothing. The message is lower-cased with full Unicode case mapping before the phrases are
// searched, so mixed and upper case match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::auditcore {

struct ManagementActivity {
  // A line this long or longer, in bytes, is ignored (LineReader drops it while reading).
  static constexpr std::size_t kMaxLineBytes = 65536;

  std::string kind;  // "delivery" or "sync"
  std::string name;  // "mdmclient" or "remotemanagementd"

  bool operator==(const ManagementActivity&) const = default;

  // One line without its line break. The process is the last path piece of "processImagePath"
  // when that key is present (whatever its value), else of "process"; the phrases are searched in
  // "eventMessage", delivery phrases first.
  static std::optional<ManagementActivity> parse(std::string_view line);

  // Seconds to wait before restarting the log process after its attempt-th failure in a row:
  // 5, 15, 60, then 300 (negative attempts count as 0).
  static std::int64_t retrySeconds(std::int64_t attempt);
};

}  // namespace zorvan::auditcore
