#include "auditcore/ManagementOverview.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvan::auditcore {

namespace {

const Probe* firstProbe(const Snapshot& snapshot, std::string_view source) {
  for (const Probe& probe : snapshot.probes()) {
    if (probe.source == source) return &probe;
  }
  return nullptr;
}

bool counterIsOne(const Probe* probe, const char* name) {
  if (probe == nullptr || !probe->counters) return false;
  const auto it = probe->counters->find(name);
  return it != probe->counters->end() && it->second == 1;
}

// Code points are read with ICU's bounded macros, so malformed UTF-8 reads as a non-space
// U+FFFD-like value and ends the trimming instead of running off the text.
std::string_view trimmed(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return text;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// The one text the values agree on once trimmed and empty ones dropped; none when they disagree.
std::optional<std::string> singleValue(
    const std::vector<const std::optional<std::string>*>& values) {
  std::set<std::string_view> distinct;
  for (const std::optional<std::string>* value : values) {
    if (!value->has_value()) continue;
    const std::string_view text = trimmed(**value);
    if (!text.empty()) distinct.insert(text);
  }
  if (distinct.size() != 1) return std::nullopt;
  return std::string(*distinct.begin());
}

std::optional<std::string> singleValue(const std::optional<std::string>& value) {
  return singleValue(std::vector<const std::optional<std::string>*>{&value});
}

std::optional<std::int64_t> knownCount(std::int64_t count, const Probe* probe) {
  if (count > 0 || (probe != nullptr && probe->status == "ok")) return count;
  return std::nullopt;
}

// The state of the first row of that kind; none without one.
std::optional<std::string> firstState(const Probe* probe, std::string_view kind) {
  if (probe == nullptr) return std::nullopt;
  for (const Finding& row : probe->rows) {
    if (row.kind == kind) return row.state;
  }
  return std::nullopt;
}

struct Identity {
  std::optional<std::string> organization;
  std::optional<std::string> platform;
  std::optional<std::string> serverHost;
  bool ambiguous = false;
};

// Who manages an enrolled Mac, from the enrollment row and the profiles' MDM rows: the server
// host the rows agree on, then the organisation and platform of the MDM rows of that host.
Identity identityOf(const Probe* enrollment, const Probe* profiles) {
  Identity identity;
  const Finding* enrollmentRow = nullptr;
  if (enrollment != nullptr) {
    for (const Finding& row : enrollment->rows) {
      if (row.kind == "enrollment") {
        enrollmentRow = &row;
        break;
      }
    }
  }
  std::vector<const Finding*> mdmRows;
  std::set<std::string_view> hosts;
  if (profiles != nullptr) {
    for (const Finding& row : profiles->rows) {
      if (row.kind != "mdm") continue;
      mdmRows.push_back(&row);
      if (row.serverHost) hosts.insert(*row.serverHost);
    }
  }

  const std::optional<std::string> noText;
  const std::optional<std::string>& rowHost = enrollmentRow ? enrollmentRow->serverHost : noText;
  identity.serverHost = singleValue(rowHost);
  if (!identity.serverHost) {
    std::vector<const std::optional<std::string>*> mdmHosts;
    for (const Finding* row : mdmRows) mdmHosts.push_back(&row->serverHost);
    identity.serverHost = singleValue(mdmHosts);
  }

  const bool identityConflict = counterIsOne(enrollment, "mdm_identity_conflict");
  const bool organizationFromCache = counterIsOne(enrollment, "ade_cache_org");

  std::vector<const Finding*> matching;
  if (hosts.empty()) {
    if (!identityConflict) matching = mdmRows;
  } else if (identity.serverHost) {
    for (const Finding* row : mdmRows) {
      if (row->serverHost == identity.serverHost) matching.push_back(row);
    }
  }

  std::vector<const std::optional<std::string>*> matchingOrganizations;
  std::vector<std::optional<std::string>> matchingVendors;
  std::set<std::string_view> distinctOrganizations;
  std::set<std::string_view> distinctVendors;
  for (const Finding* row : matching) {
    matchingOrganizations.push_back(&row->organization);
    matchingVendors.emplace_back(row->vendor);
    if (row->organization) distinctOrganizations.insert(*row->organization);
    if (!row->vendor.empty()) distinctVendors.insert(row->vendor);
  }

  const std::optional<std::string> fromEnrollment =
      singleValue(enrollmentRow ? enrollmentRow->organization : noText);
  const std::optional<std::string> fromMdm = singleValue(matchingOrganizations);
  if (!organizationFromCache) {
    identity.organization = fromEnrollment ? fromEnrollment : fromMdm;
  } else if (fromMdm) {
    identity.organization = fromMdm;
  } else if (hosts.empty() || (identity.serverHost && hosts.contains(*identity.serverHost))) {
    identity.organization = fromEnrollment;
  }

  if (enrollmentRow) {
    identity.platform = singleValue(std::optional<std::string>(enrollmentRow->vendor));
  }
  if (!identity.platform) {
    std::vector<const std::optional<std::string>*> vendors;
    for (const std::optional<std::string>& vendor : matchingVendors) vendors.push_back(&vendor);
    identity.platform = singleValue(vendors);
  }

  identity.ambiguous = identityConflict || (!hosts.empty() && matching.empty()) ||
                       distinctOrganizations.size() >= 2 || distinctVendors.size() >= 2;
  return identity;
}

// The tallies over every row of the snapshot.
struct RowCounts {
  std::int64_t profiles = 0;
  std::int64_t permissions = 0;  // distinct grants: by subject, else by row
  std::int64_t agentVendors = 0;
  std::int64_t roots = 0;
  std::int64_t activeExtensions = 0;
  bool escrow = false;
};

RowCounts countRows(const Snapshot& snapshot) {
  RowCounts counts;
  std::set<std::pair<bool, std::string_view>> permissionKeys;  // (by subject, key)
  std::set<std::string_view> agentVendors;
  for (const Finding& row : snapshot.rows()) {
    if (row.kind == "profile") ++counts.profiles;
    if (row.category == "privacy" && (row.kind == "permission" || row.kind == "managed")) {
      permissionKeys.emplace(row.subject.has_value(), row.subject ? *row.subject : row.id);
    }
    if ((row.kind == "agent" || row.kind == "process") && !row.vendor.empty()) {
      agentVendors.insert(row.vendor);
    }
    if (row.kind == "rootCA" || row.kind == "gatewayCA") ++counts.roots;
    if (row.category == "extensions" && row.state == "active" &&
        (row.kind == "systemExtension" || row.kind == "network" || row.kind == "endpoint")) {
      ++counts.activeExtensions;
    }
    if (row.kind == "escrow") counts.escrow = true;
  }
  counts.permissions = static_cast<std::int64_t>(permissionKeys.size());
  counts.agentVendors = static_cast<std::int64_t>(agentVendors.size());
  return counts;
}

}  // namespace

ManagementOverview::ManagementOverview(const Snapshot& snapshot)
    : m_enrolled(snapshot.enrollment()) {
  const Probe* enrollment = firstProbe(snapshot, "enrollment");
  const Probe* profiles = firstProbe(snapshot, "profiles");

  // Enrollment and identity.
  if (enrollment != nullptr && enrollment->status == "ok") {
    m_automated = firstState(enrollment, "dep").value_or(m_automated);
  }
  if (m_enrolled == "yes") {
    Identity identity = identityOf(enrollment, profiles);
    m_organization = std::move(identity.organization);
    m_platform = std::move(identity.platform);
    m_serverHost = std::move(identity.serverHost);
    m_ambiguousIdentity = identity.ambiguous;
  }

  // Counts: a count of 0 is shown only when the probe that would have found more finished.
  const RowCounts counts = countRows(snapshot);
  const bool inventoryComplete =
      profiles != nullptr && profiles->status == "ok" && !snapshot.limitedProfileVisibility();
  if (counts.profiles > 0 || inventoryComplete) m_profiles = counts.profiles;
  const Probe* overrides = firstProbe(snapshot, "overrides");
  const bool overridesSettled = overrides == nullptr || overrides->status == "ok" ||
                                overrides->status == "off" || overrides->status == "missing";
  if (counts.permissions > 0 || (inventoryComplete && overridesSettled)) {
    m_permissions = counts.permissions;
  }
  m_agents = knownCount(counts.agentVendors, firstProbe(snapshot, "agents"));
  m_rootCertificates = knownCount(counts.roots, firstProbe(snapshot, "certificates"));
  m_extensionCount = knownCount(counts.activeExtensions, firstProbe(snapshot, "extensions"));

  // Disk encryption and recovery-key escrow.
  m_disk = firstState(firstProbe(snapshot, "fv.status"), "status").value_or(m_disk);
  if (counts.escrow) {
    m_escrow = "configured";
  } else if (inventoryComplete) {
    m_escrow = "notFound";
  }
}

contracts::Metrics ManagementOverview::visibility() const {
  return {
      {"organization_visible", m_organization ? 1 : 0},
      {"platform_visible", m_platform ? 1 : 0},
      {"host_visible", m_serverHost ? 1 : 0},
      {"identity_ambiguous", m_ambiguousIdentity ? 1 : 0},
  };
}

}  // namespace zorvan::auditcore
