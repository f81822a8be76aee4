// The few facts the overview shows about how this Mac is managed, condensed from a snapshot:
// enrollment, the managing organisation, platform and server, counts of profiles, privacy
// permissions, management agents, root certificates and active extensions, the FileVault state,
// recovery-key escrow, and whether the management identity contradicts itself.
//
// A pure value computation: no file, no log, no failure. An absent count means the number is not
// known (the probe that would tell did not finish), which is different from a count of 0.
// Organisation, platform and server host are filled only while the Mac is enrolled, and only when
// the enrollment and MDM rows agree on a single value (texts trimmed of white space; empty ones
// ignored). The first probe of a source is the one that counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auditcore/Snapshot.h"
#include "contracts/AppLogger.h"

namespace zorvan::auditcore {

class ManagementOverview {
 public:
  explicit ManagementOverview(const Snapshot& snapshot);

  const std::string& enrolled() const { return m_enrolled; }    // "yes", "no" or "unknown"
  const std::string& automated() const { return m_automated; }  // the "dep" row's state
  const std::optional<std::string>& organization() const { return m_organization; }
  const std::optional<std::string>& platform() const { return m_platform; }
  const std::optional<std::string>& serverHost() const { return m_serverHost; }
  const std::optional<std::int64_t>& profiles() const { return m_profiles; }
  const std::optional<std::int64_t>& permissions() const { return m_permissions; }
  const std::optional<std::int64_t>& agents() const { return m_agents; }
  const std::optional<std::int64_t>& rootCertificates() const { return m_rootCertificates; }
  const std::string& disk() const { return m_disk; }      // the FileVault status row's state
  const std::string& escrow() const { return m_escrow; }  // "configured", "notFound", "unknown"
  const std::optional<std::int64_t>& extensionCount() const { return m_extensionCount; }
  bool ambiguousIdentity() const { return m_ambiguousIdentity; }

  // Always exactly "organization_visible", "platform_visible", "host_visible" and
  // "identity_ambiguous", each 0 or 1: how much of the management identity could be seen.
  contracts::Metrics visibility() const;

  bool operator==(const ManagementOverview&) const = default;

 private:
  std::string m_enrolled;
  std::string m_automated = "unknown";
  std::optional<std::string> m_organization;
  std::optional<std::string> m_platform;
  std::optional<std::string> m_serverHost;
  std::optional<std::int64_t> m_profiles;
  std::optional<std::int64_t> m_permissions;
  std::optional<std::int64_t> m_agents;
  std::optional<std::int64_t> m_rootCertificates;
  std::string m_disk = "unknown";
  std::string m_escrow = "unknown";
  std::optional<std::int64_t> m_extensionCount;
  bool m_ambiguousIdentity = false;
};

}  // namespace zorvan::auditcore
