#include "worker/coreworker/audit/management/identity.h"

#include "worker/coreworker/audit/management/management_host.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/model/utf8.h"

namespace zorvan::worker {
namespace {

constexpr std::size_t kMaxOrganizationBytes = 512;
constexpr std::size_t kMaxOrganizationScalars = 180;

std::size_t scalarCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) i += nextScalar(text, i).length;
  return count;
}

}  // namespace

std::string organizationName(std::string_view text) {
  if (text.size() > kMaxOrganizationBytes || scalarCount(text) > kMaxOrganizationScalars) return "";
  std::string name = clean(text);
  if (name.find('@') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("://") != std::string::npos || name.starts_with('/')) {
    return "";
  }
  const std::string lower = asciiLower(name);
  for (std::string_view placeholder : {"n/a", "null", "(null)", "<null>", "unknown"}) {
    if (lower == placeholder) return "";
  }
  return name;
}

std::string managementPlatform(std::string_view host) {
  for (const auto& platform : kManagementPlatforms) {
    const std::string_view suffix = platform.hostSuffix;
    if (host == suffix) return std::string(platform.vendor);
    if (host.size() > suffix.size() && host.ends_with(suffix) &&
        host[host.size() - suffix.size() - 1] == '.') {
      return std::string(platform.vendor);
    }
  }
  return "";
}

void setIdentity(Finding& row, Probe& probe, std::string_view organization, std::string_view host) {
  if (row.organization.empty()) row.organization = organizationName(organization);
  if (row.serverHost.empty()) row.serverHost = managementHost(host);
  if (std::string vendor = managementPlatform(row.serverHost); !vendor.empty()) {
    row.vendor = std::move(vendor);
  }
  if (!row.serverHost.empty()) probe.setCounter("mdm_host_visible", 1);
  if (!row.organization.empty()) probe.setCounter("mdm_org_visible", 1);
  if (!row.vendor.empty()) probe.setCounter("mdm_vendor_visible", 1);
}

void setIdentityRevision(Finding& row) {
  if (row.serverHost.empty() && row.organization.empty()) return;
  std::string identity = row.organization;
  identity.push_back('\0');
  identity += row.serverHost;
  row.revision = digest(identity);
}

}  // namespace zorvan::worker
