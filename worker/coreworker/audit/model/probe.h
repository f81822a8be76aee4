// The record of one probe run and its rows, and the small operations every probe uses on them.
// The JSON layout (key order included) is what the application decodes; see probe_json.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "worker/coreworker/audit/model/status.h"

namespace zorvan::worker {

struct Finding {
  std::string id;  // 32 lower-case hex: digest(source NUL category NUL kind NUL key)
  std::string category;
  std::string kind;
  std::string name;
  std::string state;
  std::string info;
  std::string vendor;
  int risk = 0;  // 0..3
  std::string revision;
  // Optional fields: written only when non-empty / non-zero.
  std::string serverHost;
  std::string organization;
  std::string subject;
  std::string origin;
  std::int64_t observed = 0;
  std::vector<std::string> teamApps;

  bool operator==(const Finding&) const = default;
};

// One row as a probe adds it. `key` is never shown: with the probe's source, the category and the
// kind it makes the row's id, so it must tell apart the rows of one kind a probe can find.
struct RowFields {
  std::string_view category{};
  std::string_view kind{};
  std::string_view key{};
  std::string_view name{};
  std::string_view state{};
  std::string_view info{};
  std::string_view vendor{};
  int risk = 0;  // 0..3
};

struct Probe {
  std::string source;
  Status status = Status::ok;
  int exit = 0;
  std::int64_t ms = 0;
  std::int64_t bytes = 0;
  std::int64_t read = 0;
  std::int64_t errors = 0;
  std::vector<Finding> rows;
  // Absent (empty) until the first counter is set; keys in byte order.
  std::map<std::string, std::int64_t> counters;

  // Appends a row whose id is the digest of this probe's source, the category, kind and key;
  // name and info are cleaned. Returns the new row so the caller can set the optional fields.
  Finding& add(const RowFields& fields);
  void count(const std::string& name) { ++counters[name]; }
  void setCounter(const std::string& name, std::int64_t value) { counters[name] = value; }
  // A first malformed item turns an "ok" probe into "format"; later ones change nothing.
  void invalid();
  // The common ending: an "ok" probe that counted errors on the way reports "partial".
  void settlePartial() {
    if (status == Status::ok && errors > 0) status = Status::partial;
  }
};

}  // namespace zorvan::worker
