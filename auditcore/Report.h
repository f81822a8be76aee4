// The report documents: the snapshot and the recorded changes as a Markdown text for people or
// a JSON object for tools.
//
// A report carries only vocabulary words, counts, dates, the product version, the rule version
// and a pseudonym of the installation: never names, hosts, organisations or other free text of
// findings, and never the installation identifier itself. Before writing, the input is checked
// again: the snapshot is rebuilt from only the probes that pass Probe::isValid (one bad row drops
// its whole probe), and only the changes of the window whose words lie in the vocabularies are
// kept (time finite and at or after now - days * 86,400 s, no upper bound; source, category,
// kind, action, before/after state and service known; risk 0 to 3).
//
// Markdown: a title, the date and pseudonym, enrollment and exposure index, the permission
// comparison, a table of probes, a table of finding groups (category | kind | service or "—" |
// state, with their row counts, sorted by code point) and the kept changes in the order given;
// lines joined by "\n" and ended by one more "\n". JSON: the payload's keys sorted at every level,
// pretty-printed with two spaces, invalid UTF-8 replaced. Dates are ISO 8601 UTC with whole
// seconds; a snapshot that was never updated gives the date "unknown". Neither form fails.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "auditcore/Change.h"
#include "auditcore/Snapshot.h"
#include "auditcore/Text.h"

namespace zorvan::auditcore {

// What a report takes from outside its arguments.
struct ReportFacts {
  std::string version;  // the product version
  TimePoint now;        // the end of the change window
};

class Report {
 public:
  // With the product's version and the current time.
  static std::string make(const Snapshot& snapshot, const std::vector<Change>& events,
                          std::int64_t days, bool markdown, std::string_view installation);
  static std::string make(const Snapshot& snapshot, const std::vector<Change>& events,
                          std::int64_t days, bool markdown, std::string_view installation,
                          const ReportFacts& facts);

  // The JSON form as a value, before it is printed: for a document that embeds the report, which
  // then need not read it back from text.
  static nlohmann::json jsonPayload(const Snapshot& snapshot, const std::vector<Change>& events,
                                    std::int64_t days, std::string_view installation,
                                    const ReportFacts& facts);

  // The first 12 hex digits of SHA-256 over a fixed prefix and the installation identifier: the
  // same installation always gets the same pseudonym, and it differs from every other digest of
  // the identifier.
  static std::string pseudonym(std::string_view installation);

  Report() = delete;
};

}  // namespace zorvan::auditcore
