#include "worker/coreworker/audit/management/identity.h"

#include <gtest/gtest.h>

namespace zorvan::worker {
namespace {

TEST(Identity, OrganizationNameRefusesPlaceholdersAddressesAndOverlongTexts) {
  struct Case {
    std::string text;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"  Acme Corporation  ", "Acme Corporation"},
      {"Acme\u202E Corp", "Acme Corp"},
      {"N/A", ""},
      {"null", ""},
      {"(NULL)", ""},
      {"<null>", ""},
      {"Unknown", ""},
      {"it@acme.example", ""},
      {"https://acme.example", ""},
      {"/Library/Acme", ""},
      {"ACME\\IT", ""},
      {"", ""},
      {std::string(180, 'a'), std::string(180, 'a')},
      {std::string(181, 'a'), ""},
      // 171 three-byte characters: few enough characters, but 513 bytes.
      {[] {
         std::string s;
         for (int i = 0; i < 171; ++i) s += "\u20ac";
         return s;
       }(),
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(organizationName(c.text), c.name) << c.text;
}

TEST(Identity, ManagementPlatformMatchesWholeDomainLabels) {
  struct Case {
    std::string host;
    std::string vendor;
  };
  const std::vector<Case> cases = {
      {"acme.jamfcloud.com", "Jamf Pro"},
      {"jamfcloud.com", "Jamf Pro"},
      {"notjamfcloud.com", ""},
      {"jamfcloud.com.evil.example", ""},
      {"i.manage.microsoft.com", "Microsoft Intune"},
      {"microsoft.com", ""},
      {"acme.kandji.io", "Kandji / Iru"},
      {"acme.mosyle.com", "Mosyle"},
      {"console.jumpcloud.com", "JumpCloud"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(managementPlatform(c.host), c.vendor) << c.host;
}

TEST(Identity, SetIdentityFillsOnlyMissingFieldsAndCountsWhatIsVisible) {
  Probe probe;
  Finding row;
  row.vendor = "Something";
  setIdentity(row, probe, "Acme", "https://acme.kandji.io/mdm");
  EXPECT_EQ(row.organization, "Acme");
  EXPECT_EQ(row.serverHost, "acme.kandji.io");
  EXPECT_EQ(row.vendor, "Kandji / Iru");
  EXPECT_EQ(probe.counters,
            (std::map<std::string, std::int64_t>{
                {"mdm_host_visible", 1}, {"mdm_org_visible", 1}, {"mdm_vendor_visible", 1}}));

  setIdentity(row, probe, "Other", "other.example");
  EXPECT_EQ(row.organization, "Acme");
  EXPECT_EQ(row.serverHost, "acme.kandji.io");

  Probe unknown;
  Finding plain;
  setIdentity(plain, unknown, "N/A", "http://mdm.example.com");
  EXPECT_TRUE(plain.organization.empty());
  EXPECT_TRUE(plain.serverHost.empty());
  EXPECT_TRUE(unknown.counters.empty());
}

TEST(Identity, RevisionFollowsHostAndOrganization) {
  Finding none;
  setIdentityRevision(none);
  EXPECT_TRUE(none.revision.empty());

  Finding a;
  a.organization = "Acme";
  a.serverHost = "mdm.example.com";
  setIdentityRevision(a);
  EXPECT_EQ(a.revision.size(), 32u);

  Finding b = a;
  b.serverHost = "mdm2.example.com";
  setIdentityRevision(b);
  Finding c = a;
  c.organization = "Acme Inc";
  setIdentityRevision(c);
  EXPECT_NE(a.revision, b.revision);
  EXPECT_NE(a.revision, c.revision);
  // The separator keeps "ab" + "c" apart from "a" + "bc".
  Finding d;
  d.organization = "ab";
  d.serverHost = "c";
  Finding e;
  e.organization = "a";
  e.serverHost = "bc";
  setIdentityRevision(d);
  setIdentityRevision(e);
  EXPECT_NE(d.revision, e.revision);
}

}  // namespace
}  // namespace zorvan::worker
