#include "worker/coreworker/audit/management/cached_enrollment.h"

#include <gtest/gtest.h>

#include "worker/coreworker/audit/model/decode.h"
#include "worker/tests/fixture_reader.h"

namespace zorvan::worker {
namespace {

Finding enrolledRow() {
  Finding row;
  row.kind = "enrollment";
  row.state = "yes";
  return row;
}

TEST(CachedEnrollment, FindsTheRecordInEachOutputForm) {
  struct Case {
    std::string name;
    std::string output;
    bool found;
  };
  const std::vector<Case> cases = {
      {"xml", fixture("enrollment/cached-enrollment.xml"), true},
      {"listing", fixture("enrollment/cached-enrollment-listing.txt"), true},
      {"bare text form", "{ OrganizationName = Acme; }", true},
      {"json", R"({"OrganizationName":"Acme"})", true},
      // Without the heading the text is read whole, here as a strings-file dictionary.
      {"assignment without heading", "config = { OrganizationName = Acme; }", true},
      {"heading with an unreadable rest", "Device Enrollment configuration = (null)", false},
      {"garbage", "profiles: error 42", false},
      {"nothing", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cachedEnrollmentRecord(c.output).has_value(), c.found) << c.name;
  }
}

TEST(CachedEnrollment, TakesTheOneOrganizationNamedAnywhere) {
  struct Case {
    std::string name;
    std::string record;
    std::string organization;
  };
  const std::vector<Case> cases = {
      {"top level", R"({"OrganizationName":"Acme"})", "Acme"},
      {"display name when no name",
       R"({"Nested":{"OrganizationName":"","OrganizationDisplayName":"Acme Display"}})",
       "Acme Display"},
      {"same name twice", R"({"OrganizationName":"Acme","Inner":[{"OrganizationName":" Acme "}]})",
       "Acme"},
      {"two names", R"({"OrganizationName":"Acme","Inner":{"OrganizationName":"Other"}})", ""},
      {"placeholder only", R"({"OrganizationName":"unknown"})", ""},
      {"no name", R"({"ConfigurationURL":"https://x"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    Finding row = enrolledRow();
    applyCachedOrganization(probe, row, *decode(c.record));
    EXPECT_EQ(row.organization, c.organization);
    if (c.organization.empty()) {
      EXPECT_EQ(probe.counters,
                (std::map<std::string, std::int64_t>{{"ade_cache_unavailable", 1}}));
    } else {
      EXPECT_EQ(probe.counters, (std::map<std::string, std::int64_t>{{"ade_cache_org", 1},
                                                                     {"mdm_org_visible", 1}}));
    }
  }
}

TEST(CachedEnrollment, LeavesRowsThatNeedNoOrganizationAlone) {
  const Dict record = *decode(R"({"OrganizationName":"Acme"})");
  Finding named = enrolledRow();
  named.organization = "Known";
  Finding notEnrolled = enrolledRow();
  notEnrolled.state = "no";
  Finding dep = enrolledRow();
  dep.kind = "dep";
  for (Finding* row : {&named, &notEnrolled, &dep}) {
    Probe probe;
    const Finding before = *row;
    applyCachedOrganization(probe, *row, record);
    EXPECT_EQ(*row, before);
    EXPECT_TRUE(probe.counters.empty());
  }
}

}  // namespace
}  // namespace zorvan::worker
