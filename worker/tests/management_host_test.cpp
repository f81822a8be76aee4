#include "worker/coreworker/audit/management/management_host.h"

#include <gtest/gtest.h>

namespace zorvan::worker {
namespace {

TEST(ManagementHost, ReducesServerAddressesToCanonicalHosts) {
  struct Case {
    std::string text;
    std::string host;
  };
  const std::vector<Case> cases = {
      {"https://Acme.JamfCloud.com/mdm/ServerURL", "acme.jamfcloud.com"},
      {"HTTPS://mdm.example.com:8443/server?x=1#f", "mdm.example.com"},
      {"  mdm.example.com  ", "mdm.example.com"},
      {"https://mdm.example.com./", "mdm.example.com"},
      {"192.168.1.10", "192.168.1.10"},
      {"https://10.0.0.7:443/mdm", "10.0.0.7"},
      {"https://[2001:DB8:0:0:0:0:0:1]:8443/mdm", "2001:db8::1"},
      {"2001:0db8::0001", "2001:db8::1"},
      {"a-1.b2.example", "a-1.b2.example"},
      // Refused: other schemes, user information, opaque or malformed addresses.
      {"http://mdm.example.com/mdm", ""},
      {"ftp://mdm.example.com", ""},
      {"https://admin@mdm.example.com", ""},
      {"https:mdm.example.com", ""},
      {"mdm.example.com/path", ""},
      {"mdm.example.com?x", ""},
      {"user@mdm.example.com", ""},
      {"https://-mdm.example.com", ""},
      {"https://mdm-.example.com", ""},
      {"https://md_m.example.com", ""},
      {"https://mdm..example.com", ""},
      {"https://[mdm.example.com]/", ""},
      {"https://[2001:db8::1", ""},
      {"https://mdm.example.com:port/", ""},
      {"https://", ""},
      {"", ""},
      {"   ", ""},
      {"https://mdm example.com/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(managementHost(c.text), c.host) << c.text;
}

TEST(ManagementHost, EnforcesLengthLimits) {
  const std::string label63(63, 'a');
  EXPECT_EQ(managementHost("https://" + label63 + ".example"), label63 + ".example");
  EXPECT_EQ(managementHost("https://" + std::string(64, 'a') + ".example"), "");

  // 4 x 63 + 3 dots = 255 characters: over the 253 a host name may have.
  const std::string tooLong = label63 + "." + label63 + "." + label63 + "." + label63;
  EXPECT_EQ(managementHost(tooLong), "");
  const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  EXPECT_EQ(managementHost(longest), longest);

  EXPECT_EQ(managementHost("https://mdm.example.com/" + std::string(8192, 'p')), "");
}

TEST(ManagementHost, CanonicalIpAddressRefusesEverythingButOneAddress) {
  EXPECT_EQ(canonicalIpAddress("::FFFF:0:0:1"), "::ffff:0:0:1");
  EXPECT_EQ(canonicalIpAddress("fe80:0:0:0:0:0:0:1"), "fe80::1");
  EXPECT_EQ(canonicalIpAddress(std::string("1.2.3.4\0", 8)), std::nullopt);
  EXPECT_EQ(canonicalIpAddress("fe80::1%en0"), std::nullopt);
  EXPECT_EQ(canonicalIpAddress("01.2.3.4"), std::nullopt);
  EXPECT_EQ(canonicalIpAddress(""), std::nullopt);
}

}  // namespace
}  // namespace zorvan::worker
