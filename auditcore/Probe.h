// The record of one probe run, as the application decodes, checks, stores and shows it.
//
// JSON coding (ProbeJson.cpp): the keys equal the field names. Decoding requires source, status,
// exit, ms, bytes, read, errors and rows (present, not null, of their type; every row must
// decode); a missing or null counters is absent, not an empty map; unknown keys are ignored; a
// failure names the path of the first field that did not decode. Encoding writes the keys in
// declaration order and leaves counters out when absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "auditcore/DecodeError.h"
#include "auditcore/Finding.h"
#include "auditcore/Text.h"
#include "base/Result.h"
#include "protocol/Vocabulary.h"
#include "protocol/Wire.h"

namespace zorvan::auditcore {

struct Probe {
  static constexpr std::size_t kMaxRows = protocol::kMaxRows;

  std::string source;  // a probe task identifier, or "unified" for an activity record
  std::string status;
  std::int64_t exit = 0;
  std::int64_t ms = 0;
  std::int64_t bytes = 0;
  std::int64_t read = 0;
  std::int64_t errors = 0;
  std::vector<Finding> rows;
  std::optional<std::map<std::string, std::int64_t>> counters;

  bool operator==(const Probe&) const = default;

  static std::span<const std::string_view> sources() { return protocol::kProbeSources; }
  static std::span<const std::string_view> statuses() { return protocol::kProbeStatuses; }
  static std::span<const std::string_view> counterKeys() { return protocol::kCounterKeys; }

  const std::string& id() const { return source; }
  bool complete() const { return status == "ok"; }
  // The category the source's rows belong to; unknown sources (and the FileVault ones) are "disk".
  std::string_view category() const;
  // Metrics for the event log: the six numbers, the known counters, and per-row tallies of
  // privacy service, risk, state and kind ("svc_camera", "risk_2", "state_allow", ...).
  std::map<std::string, std::int64_t> diagnostics() const;

  // Source (a probe source or "unified"), status, at most kMaxRows rows, then every row valid;
  // checked in that order, so an oversized record is refused without looking at its rows.
  static bool isValid(const Probe& probe);

  // One observed management activity as a record of its own: source "unified", one "agents" row
  // in state "observed" with a fresh random id (a random UUID's 32 hexadecimal digits in upper
  // case) and `at` as the user's short date-and-time text. Fails only when the kernel gives no
  // random bytes.
  static base::Result<Probe, std::error_code> activity(std::string kind, std::string name,
                                                       TimePoint at);

  static base::Result<Probe, DecodeError> decode(const nlohmann::json& value,
                                                 const std::string& path = {});
  nlohmann::ordered_json toJson() const;
};

}  // namespace zorvan::auditcore
