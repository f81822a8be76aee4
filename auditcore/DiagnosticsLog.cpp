#include "auditcore/DiagnosticsLog.h"

#include <array>
#include <cerrno>
#include <functional>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "auditcore/JsonFields.h"
#include "auditcore/Text.h"
#include "base/Files.h"
#include "protocol/Vocabulary.h"

namespace zorvan::auditcore {

namespace {

constexpr int kGenerations = 4;

constexpr std::array<std::string_view, 69> kEventCodes = {
    "rules.cached",
    "rules.cache_failed",
    "rules.installed",
    "rules.rejected",
    "rules.current",
    "rules.failed",
    "rules.staged",
    "explanation.complete",
    "explanation.failed",
    "explanation.unavailable",
    "panel.tab",
    "panel.details",
    "management.resolved",
    "app.start",
    "app.stop",
    "app.quit_request",
    "settings.open",
    "settings.close",
    "diagnostics.export",
    "diagnostics.start",
    "diagnostics.complete",
    "diagnostics.failed",
    "app.panel",
    "app.context",
    "history.commit",
    "history.clear_failed",
    "history.failed",
    "login_item.status",
    "login_item.update_failed",
    "monitor.changed",
    "monitor.create_failed",
    "monitor.start",
    "notify.permission",
    "notify.post",
    "scan.end.yes",
    "scan.end.no",
    "scan.end.unknown",
    "scan.failed",
    "scan.failed.rpc",
    "scan.failed.missing_worker",
    "scan.failed.oversize",
    "scan.failed.worker",
    "scan.failed.decode",
    "scan.failed.io",
    "scan.source_mismatch",
    "scan.invalid_result",
    "scan.decoded",
    "scope.change",
    "privacy.join",
    "stream.start",
    "stream.retry",
    "stream.stop",
    "stream.ended",
    "stream.failed",
    "stream.read_failed",
    "trust.read_failed",
    "updates.available",
    "updates.failed",
    "updates.request",
    "updates.current",
    "monitor.stopped",
    "scan.queued",
    "scan.skipped",
    "scan.end",
    "app.wake",
    "monitor.restart",
    "stream.exit",
    "log.rotate",
    "history.baseline_unreadable",
};

constexpr std::array<std::string_view, 14> kScanReasons = {
    "rules", "manual", "start", "periodic", "panel", "delivery",    "activity",
    "event", "queued", "scope", "reset",    "wake",  "diagnostics", "test",
};

constexpr std::array<std::string_view, 66> kMetricKeys = {
    "section",
    "exit",
    "ms",
    "bytes",
    "read",
    "errors",
    "rows",
    "scan",
    "run",
    "duplicates",
    "organization_visible",
    "platform_visible",
    "host_visible",
    "identity_ambiguous",
    "build",
    "os",
    "minor",
    "patch",
    "menu",
    "mode",
    "error",
    "status",
    "attempt",
    "code",
    "events",
    "new",
    "running",
    "paths",
    "roots",
    "sources",
    "dropped",
    "deep",
    "tier",
    "score",
    "partial",
    "probes",
    "matched",
    "differing",
    "expected",
    "received",
    "osstatus",
    "granted",
    "risk_0",
    "risk_1",
    "risk_2",
    "risk_3",
    "last_scan",
    "changed",
    "phase",
    "arm64",
    "coverage",
    "reason",
    "active",
    "missing",
    "declared",
    "trigger",
    "action",
    "full",
    "foreground",
    "skipped",
    "failed",
    "seconds",
    "minute",
    "elapsed_ms",
    "rule_rebaselines",
    "profile_baseline_held",
};

static_assert(protocol::allDistinct(kEventCodes) && protocol::allDistinct(kScanReasons) &&
              protocol::allDistinct(kMetricKeys));

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

template <std::size_t N>
void insertAll(TextSet& set, const std::array<std::string_view, N>& words,
               std::string_view prefix = {}, bool lower = false) {
  for (std::string_view word : words) {
    set.insert(std::string(prefix) + (lower ? lowercased(word) : std::string(word)));
  }
}

// Function-local statics: built once under the language's thread-safe initialisation.
const TextSet& eventCodes() {
  static const TextSet set = [] {
    TextSet codes;
    insertAll(codes, kEventCodes);
    return codes;
  }();
  return set;
}

const TextSet& scanReasons() {
  static const TextSet set = [] {
    TextSet reasons;
    insertAll(reasons, kScanReasons);
    return reasons;
  }();
  return set;
}

const TextSet& probeNames() {
  static const TextSet set = [] {
    TextSet names;
    insertAll(names, protocol::kProbeSources, {}, true);
    names.insert(std::string(protocol::kActivitySource));
    return names;
  }();
  return set;
}

const TextSet& metricKeys() {
  static const TextSet set = [] {
    TextSet keys;
    insertAll(keys, kMetricKeys);
    insertAll(keys, protocol::kCounterKeys);
    insertAll(keys, protocol::kStates, "state_", true);
    insertAll(keys, protocol::kKinds, "kind_", true);
    insertAll(keys, protocol::kServices, "svc_", true);
    return keys;
  }();
  return set;
}

std::vector<std::string_view> nonEmptyParts(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool isAllowedEventCode(std::string_view code) {
  if (eventCodes().contains(code)) return true;
  const std::vector<std::string_view> parts = nonEmptyParts(code, '.');
  const std::size_t count = parts.size();
  if (count < 3) return false;
  if (count == 3 && parts[0] == "scan" && parts[1] == "begin") {
    return scanReasons().contains(parts[2]);
  }
  if (parts[0] == "probe" && protocol::isProbeStatus(parts[count - 1])) {
    std::string middle;
    for (std::size_t i = 1; i + 1 < count; ++i) {
      if (i > 1) middle += '.';
      middle += parts[i];
    }
    return probeNames().contains(middle);
  }
  return false;
}

bool isAllowedMetricKey(std::string_view key) { return metricKeys().contains(key); }

std::optional<DiagnosticsEntry> decodeEventLine(std::string_view line) {
  const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto time = value.find("time");
  const auto code = value.find("code");
  const auto metrics = value.find("metrics");
  if (time == value.end() || code == value.end() || metrics == value.end()) return std::nullopt;
  DiagnosticsEntry entry;
  if (!jsonToInt64(*time, entry.time) || !code->is_string() || !metrics->is_object()) {
    return std::nullopt;
  }
  entry.code = code->get<std::string>();
  for (const auto& [key, number] : metrics->items()) {
    std::int64_t metric = 0;
    if (!jsonToInt64(number, metric)) return std::nullopt;
    entry.metrics.emplace(key, metric);
  }
  return entry;
}

std::vector<DiagnosticsEntry> readEventLog(const std::filesystem::path& folder) {
  std::vector<DiagnosticsEntry> entries;
  for (int generation = kGenerations; generation >= 0; --generation) {
    const std::string name =
        generation == 0 ? std::string("events.log") : "events.log." + std::to_string(generation);
    const auto bytes = base::readRegularFile(folder / name, kDiagnosticsMaxFileBytes);
    if (!bytes) continue;
    for (std::string_view line : nonEmptyParts(*bytes, '\n')) {
      if (line.size() > kDiagnosticsMaxLineBytes) continue;
      std::optional<DiagnosticsEntry> entry = decodeEventLine(line);
      if (!entry || !isAllowedEventCode(entry->code)) continue;
      std::erase_if(entry->metrics,
                    [](const auto& metric) { return !isAllowedMetricKey(metric.first); });
      entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

}  // namespace zorvan::auditcore
