// Who manages this Mac: the organisation and server host shown on enrollment and MDM payload rows,
// and the vendor told by the server's domain.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/probe.h"

namespace zorvan::worker {

struct ManagementPlatform {
  std::string_view hostSuffix;
  std::string_view vendor;
};

// The cloud domains of the management services whose vendor the server host alone tells.
// Checked in this order; the first suffix that matches decides.
inline constexpr std::array<ManagementPlatform, 5> kManagementPlatforms{{
    {"jamfcloud.com", "Jamf Pro"},
    {"manage.microsoft.com", "Microsoft Intune"},
    {"kandji.io", "Kandji / Iru"},
    {"mosyle.com", "Mosyle"},
    {"jumpcloud.com", "JumpCloud"},
}};

// A cleaned organisation name, or "" for texts that are too long (over 512 bytes or 180
// characters) or look like placeholders, mail addresses, paths or URLs.
std::string organizationName(std::string_view text);

// The vendor whose suffix equals the host or ends it after a "."; "" when none does.
std::string managementPlatform(std::string_view host);

// Fills the row's organisation and server host where they are still empty (both through their
// cleaning functions), takes the vendor from the server host when the platform table knows it, and
// sets "mdm_host_visible", "mdm_org_visible" and "mdm_vendor_visible" to 1 for what the row shows.
void setIdentity(Finding& row, Probe& probe, std::string_view organization, std::string_view host);

// A row that names a host or an organisation gets digest(organization NUL serverHost) as its
// revision, so a change of either shows as a modification.
void setIdentityRevision(Finding& row);

}  // namespace zorvan::worker
