// Rows, records and a short description of changes, for the tests of the baseline comparison
// and of the history store.
#pragma once

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "auditcore/Change.h"
#include "auditcore/Probe.h"
#include "auditcore/Text.h"

namespace zorvan::auditcore::testing {

// Half seconds survive the trip through the clock's nanoseconds exactly.
inline constexpr double kBase = 1'700'000'000.5;
inline constexpr double kDay = 86'400;

inline TimePoint timeAt(double seconds) {
  return TimePoint(
      std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds)));
}

inline std::string hexId(int n) {
  std::array<char, 40> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%032X", n);
  return buffer.data();
}

inline Finding row(int n, std::string category, std::string kind, std::string state,
                   std::int64_t risk = 0) {
  Finding f;
  f.id = hexId(n);
  f.category = std::move(category);
  f.kind = std::move(kind);
  f.name = "row " + std::to_string(n);
  f.state = std::move(state);
  f.risk = risk;
  return f;
}

inline Finding changed(Finding f, const std::function<void(Finding&)>& change) {
  change(f);
  return f;
}

inline Finding observedAt(Finding f, double offset) {
  f.observed = static_cast<std::int64_t>(std::floor(kBase + offset));
  return f;
}

inline Probe probe(std::string source, std::vector<Finding> rows, std::string status = "ok",
                   std::optional<std::map<std::string, std::int64_t>> counters = std::nullopt) {
  Probe p;
  p.source = std::move(source);
  p.status = std::move(status);
  p.read = 1;
  p.rows = std::move(rows);
  p.counters = std::move(counters);
  return p;
}

// "source kind action before>after [service] [@offset]", the offset in whole seconds from the
// call's time when the change is not stamped with it.
inline std::string describe(const Change& change, double now) {
  std::string text = change.source + " " + change.kind + " " + change.action + " " + change.before +
                     ">" + change.after;
  if (change.service) text += " " + *change.service;
  if (change.time != now) {
    text += " @" + std::to_string(static_cast<long long>(std::floor(change.time)) -
                                  static_cast<long long>(std::floor(now)));
  }
  return text;
}

inline const Finding kWifi = row(1, "profiles", "profile", "installed", 1);
inline const Finding kVpn = row(2, "profiles", "profile", "installed");
inline const Finding kEnrolled = row(9, "profiles", "enrollment", "yes");
inline const Finding kNotEnrolled = row(9, "profiles", "enrollment", "no");
inline const Finding kDaemon = row(3, "extensions", "launchDaemon", "active", 1);
inline const Finding kAgent = row(4, "agents", "agent", "active");
inline const Finding kCheckin = row(5, "agents", "checkin", "observed");
inline const Finding kScript = row(6, "agents", "script", "observed");
inline const Finding kCamera =
    changed(row(7, "privacy", "user", "allow", 1), [](Finding& f) { f.info = "Camera"; });

}  // namespace zorvan::auditcore::testing
