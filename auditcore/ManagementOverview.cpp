#include "ManagementOverview.h"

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

}  // namespace

ManagementOverview::ManagementOverview(const Snapshot& snapshot)
    : m_enrolled(snapshot.enrollment()) {
  const Probe* enrollment = firstProbe(snapshot, "enrollment");
  const Probe* profiles = firstProbe(snapshot, "profiles");

  const Finding* enrollmentRow = nullptr;
  if (enrollment != nullptr) {
    for (const Finding& row : enrollment->rows) {
      if (row.kind == "enrollment") {
        enrollmentRow = &row;
        break;
      }
    }
  }

  if (enrollment != nullptr && enrollment->status == "ok") {
    for (const Finding& row : enrollment->rows) {
      if (row.kind == "dep") {
        m_automated = row.state;
        break;
      }
    }
  }

  if (m_enrolled == "yes") {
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
    m_serverHost = singleValue(rowHost);
    if (!m_serverHost) {
      std::vector<const std::optional<std::string>*> mdmHosts;
      for (const Finding* row : mdmRows) mdmHosts.push_back(&row->serverHost);
      m_serverHost = singleValue(mdmHosts);
    }

    const bool identityConflict = counterIsOne(enrollment, "mdm_identity_conflict");
    const bool organizationFromCache = counterIsOne(enrollment, "ade_cache_org");

    std::vector<const Finding*> matching;
    if (hosts.empty()) {
      if (!identityConflict) matching = mdmRows;
    } else if (m_serverHost) {
      for (const Finding* row : mdmRows) {
        if (row->serverHost == m_serverHost) matching.push_back(row);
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
      m_organization = fromEnrollment ? fromEnrollment : fromMdm;
    } else if (fromMdm) {
      m_organization = fromMdm;
    } else if (hosts.empty() || (m_serverHost && hosts.contains(*m_serverHost))) {
      m_organization = fromEnrollment;
    }

    if (enrollmentRow) m_platform = singleValue(std::optional<std::string>(enrollmentRow->vendor));
    if (!m_platform) {
      std::vector<const std::optional<std::string>*> vendors;
      for (const std::optional<std::string>& vendor : matchingVendors) vendors.push_back(&vendor);
      m_platform = singleValue(vendors);
    }

    m_ambiguousIdentity = identityConflict || (!hosts.empty() && matching.empty()) ||
                          distinctOrganizations.size() >= 2 || distinctVendors.size() >= 2;
  }

  const bool inventoryComplete =
      profiles != nullptr && profiles->status == "ok" && !snapshot.limitedProfileVisibility();

  std::int64_t profileCount = 0;
  std::set<std::pair<bool, std::string_view>> permissionKeys;  // (by subject, key)
  std::set<std::string_view> agentVendors;
  std::int64_t rootCount = 0;
  std::int64_t extensionCount = 0;
  bool escrowRow = false;
  for (const Finding& row : snapshot.rows()) {
    if (row.kind == "profile") ++profileCount;
    if (row.category == "privacy" && (row.kind == "permission" || row.kind == "managed")) {
      permissionKeys.emplace(row.subject.has_value(), row.subject ? *row.subject : row.id);
    }
    if ((row.kind == "agent" || row.kind == "process") && !row.vendor.empty()) {
      agentVendors.insert(row.vendor);
    }
    if (row.kind == "rootCA" || row.kind == "gatewayCA") ++rootCount;
    if (row.category == "extensions" && row.state == "active" &&
        (row.kind == "systemExtension" || row.kind == "network" || row.kind == "endpoint")) {
      ++extensionCount;
    }
    if (row.kind == "escrow") escrowRow = true;
  }

  if (profileCount > 0 || inventoryComplete) m_profiles = profileCount;

  const auto permissionCount = static_cast<std::int64_t>(permissionKeys.size());
  const Probe* overrides = firstProbe(snapshot, "overrides");
  const bool overridesSettled = overrides == nullptr || overrides->status == "ok" ||
                                overrides->status == "off" || overrides->status == "missing";
  if (permissionCount > 0 || (inventoryComplete && overridesSettled)) {
    m_permissions = permissionCount;
  }

  m_agents =
      knownCount(static_cast<std::int64_t>(agentVendors.size()), firstProbe(snapshot, "agents"));
  m_rootCertificates = knownCount(rootCount, firstProbe(snapshot, "certificates"));
  m_extensionCount = knownCount(extensionCount, firstProbe(snapshot, "extensions"));

  if (const Probe* status = firstProbe(snapshot, "fv.status")) {
    for (const Finding& row : status->rows) {
      if (row.kind == "status") {
        m_disk = row.state;
        break;
      }
    }
  }

  if (escrowRow) {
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
