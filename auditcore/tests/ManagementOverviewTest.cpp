#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "auditcore/ManagementOverview.h"

namespace zorvan::auditcore {
namespace {

using Counters = std::map<std::string, std::int64_t>;

struct RowSpec {
  std::string category = {};
  std::string kind = {};
  std::string state = "present";
  std::string vendor = {};
  std::optional<std::string> organization = std::nullopt;
  std::optional<std::string> serverHost = std::nullopt;
  std::optional<std::string> subject = std::nullopt;
};

Finding row(const RowSpec& spec) {
  static int next = 0;
  const std::string n = std::to_string(++next);
  Finding f;
  f.id = std::string(32 - n.size(), '0') + n;
  f.category = spec.category;
  f.kind = spec.kind;
  f.name = "name " + n;
  f.state = spec.state;
  f.vendor = spec.vendor;
  f.organization = spec.organization;
  f.serverHost = spec.serverHost;
  f.subject = spec.subject;
  return f;
}

Probe probe(std::string source, std::string status, std::vector<RowSpec> rows = {},
            std::optional<Counters> counters = std::nullopt) {
  Probe p;
  p.source = std::move(source);
  p.status = std::move(status);
  for (const RowSpec& spec : rows) p.rows.push_back(row(spec));
  p.counters = std::move(counters);
  return p;
}

// Enrolled, with the enrollment row's identity fields as given.
Probe enrollment(std::string state, RowSpec enrollmentRow = {},
                 std::optional<Counters> counters = std::nullopt) {
  enrollmentRow.category = "profiles";
  enrollmentRow.kind = "enrollment";
  enrollmentRow.state = std::move(state);
  return probe("enrollment", "ok", {enrollmentRow}, std::move(counters));
}

RowSpec mdm(std::optional<std::string> host, std::optional<std::string> organization = std::nullopt,
            std::string vendor = {}) {
  return RowSpec{"profiles",     "mdm", "installed", std::move(vendor), std::move(organization),
                 std::move(host)};
}

// A profiles probe whose inventory counts as complete for an enrolled Mac.
Probe profiles(std::vector<RowSpec> rows = {}, std::string status = "ok") {
  return probe("profiles", std::move(status), std::move(rows), Counters{{"scope_device", 1}});
}

struct Expected {
  std::string enrolled = "unknown";
  std::string automated = "unknown";
  std::optional<std::string> organization = std::nullopt;
  std::optional<std::string> platform = std::nullopt;
  std::optional<std::string> serverHost = std::nullopt;
  std::optional<std::int64_t> profiles = std::nullopt;
  std::optional<std::int64_t> permissions = std::nullopt;
  std::optional<std::int64_t> agents = std::nullopt;
  std::optional<std::int64_t> rootCertificates = std::nullopt;
  std::string disk = "unknown";
  std::string escrow = "unknown";
  std::optional<std::int64_t> extensionCount = std::nullopt;
  bool ambiguousIdentity = false;
};

struct Case {
  const char* label;
  std::vector<Probe> probes;
  Expected expected;
};

TEST(ManagementOverview, DerivesEveryFieldFromTheSnapshot) {
  const std::string host = "mdm.example.com";
  const std::vector<Case> cases = {
      {"empty snapshot: nothing known, no count guessed as 0", {}, {}},
      {"fully visible enrolled Mac",
       {enrollment("yes", {.vendor = "Jamf", .organization = " Acme ", .serverHost = host}),
        probe("enrollment", "ok", {{"profiles", "dep", "no"}}),  // a later probe is ignored
        profiles({mdm(host, "Acme", "Jamf"),
                  {"profiles", "profile"},
                  {"profiles", "profile"},
                  {"disk", "escrow", "configured"}}),
        probe("agents", "ok", {{"agents", "agent", "active", "Jamf"}}),
        probe("certificates", "ok", {{"certificates", "rootCA"}, {"certificates", "gatewayCA"}}),
        probe("extensions", "ok",
              {{"extensions", "systemExtension", "active"},
               {"extensions", "network", "active"},
               {"extensions", "endpoint", "inactive"}}),
        probe("fv.status", "ok", {{"disk", "diskPolicy", "yes"}, {"disk", "status", "yes"}})},
       {.enrolled = "yes",
        .organization = "Acme",
        .platform = "Jamf",
        .serverHost = host,
        .profiles = 2,
        .permissions = 0,
        .agents = 1,
        .rootCertificates = 2,
        .disk = "yes",
        .escrow = "configured",
        .extensionCount = 2}},
      {"automated enrollment comes from the dep row of a finished enrollment probe",
       {probe("enrollment", "ok", {{"profiles", "enrollment", "yes"}, {"profiles", "dep", "yes"}})},
       {.enrolled = "yes", .automated = "yes"}},
      {"dep row of an unfinished enrollment probe is not trusted",
       {probe("enrollment", "partial",
              {{"profiles", "enrollment", "yes"}, {"profiles", "dep", "yes"}})},
       {}},
      {"host is trimmed; an MDM row with the untrimmed host does not match it",
       {enrollment("yes", {.serverHost = "  " + host + "\n"}),
        profiles({mdm("  " + host + "\n", "Acme")})},
       {.enrolled = "yes",
        .serverHost = host,
        .profiles = 0,
        .permissions = 0,
        .escrow = "notFound",
        .ambiguousIdentity = true}},
      {"two MDM hosts and none on the enrollment row: organisation from the enrollment row",
       {enrollment("yes", {.organization = "Acme"}),
        profiles({mdm("a.example.com", "One"), mdm("b.example.com", "Two")})},
       {.enrolled = "yes",
        .organization = "Acme",
        .profiles = 0,
        .permissions = 0,
        .escrow = "notFound",
        .ambiguousIdentity = true}},
      {"two MDM hosts with the organisation from the enrollment cache: no organisation",
       {enrollment("yes", {.organization = "Acme"}, Counters{{"ade_cache_org", 1}}),
        profiles({mdm("a.example.com", "One"), mdm("b.example.com", "Two")})},
       {.enrolled = "yes",
        .profiles = 0,
        .permissions = 0,
        .escrow = "notFound",
        .ambiguousIdentity = true}},
      {"enrollment cache: the matching MDM row's organisation wins",
       {enrollment("yes", {.organization = "Cached", .serverHost = host},
                   Counters{{"ade_cache_org", 1}}),
        profiles({mdm(host, "FromProfile", "Kandji")})},
       {.enrolled = "yes",
        .organization = "FromProfile",
        .platform = "Kandji",
        .serverHost = host,
        .profiles = 0,
        .permissions = 0,
        .escrow = "notFound"}},
      {"identity conflict: no MDM row matches, organisation from the enrollment row",
       {enrollment("yes", {.organization = "Acme"}, Counters{{"mdm_identity_conflict", 1}}),
        profiles({mdm(std::nullopt, "Other", "Jamf")})},
       {.enrolled = "yes",
        .organization = "Acme",
        .profiles = 0,
        .permissions = 0,
        .escrow = "notFound",
        .ambiguousIdentity = true}},
      {"matching MDM rows with two organisations and two vendors are ambiguous",
       {enrollment("yes"), profiles({mdm(host, "One", "Jamf"), mdm(host, "Two", "Kandji")})},
       {.enrolled = "yes",
        .serverHost = host,
        .profiles = 0,
        .permissions = 0,
        .escrow = "notFound",
        .ambiguousIdentity = true}},
      {"only the first profiles probe counts",
       {enrollment("yes"), probe("profiles", "error"), profiles({mdm(host, "Acme", "Jamf")})},
       {.enrolled = "yes"}},
      {"not enrolled: an MDM profile still reveals no identity",
       {enrollment("no"), profiles({mdm(host, "Acme", "Jamf")})},
       {.enrolled = "no", .profiles = 0, .permissions = 0, .escrow = "notFound"}},
      {"complete inventory, overrides denied: permissions unknown",
       {profiles(), probe("overrides", "denied")},
       {.profiles = 0, .escrow = "notFound"}},
      {"complete inventory, overrides off: no permissions",
       {profiles(), probe("overrides", "off")},
       {.profiles = 0, .permissions = 0, .escrow = "notFound"}},
      {"incomplete inventory: no profile counted means unknown, not 0",
       {profiles({}, "timeout"), probe("overrides", "ok")},
       {}},
      {"enrolled without device-scope profiles: inventory incomplete",
       {enrollment("yes"), probe("profiles", "ok", {}, Counters{{"scope_device", 0}})},
       {.enrolled = "yes"}},
      {"permissions: a row without subject counts alone, one subject counts once",
       {probe("overrides", "partial",
              {{"privacy", "permission", "allow", {}, {}, {}, "com.a"},
               {"privacy", "managed", "deny", {}, {}, {}, "com.a"},
               {"privacy", "permission", "allow"},
               {"privacy", "user", "allow", {}, {}, {}, "com.b"}})},
       {.permissions = 2}},
      {"agents count vendors, not rows",
       {probe("agents", "partial",
              {{"agents", "agent", "active", "Jamf"},
               {"agents", "agent", "active", "Jamf"},
               {"agents", "process", "active", "Jamf"},
               {"agents", "agent", "active", ""}})},
       {.agents = 1}},
      {"no active extension: 0 from a finished probe, unknown from a partial one",
       {probe("extensions", "partial", {{"extensions", "systemExtension", "inactive"}}),
        probe("agents", "ok"), probe("certificates", "denied")},
       {.agents = 0}},
      {"no extension from a finished probe is 0",
       {probe("extensions", "ok", {{"extensions", "launchDaemon", "active"}})},
       {.extensionCount = 0}},
      {"FileVault state read whatever the probe's status",
       {probe("fv.status", "partial", {{"disk", "status", "no"}})},
       {.disk = "no"}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ManagementOverview overview(Snapshot(c.probes, std::nullopt, "1"));
    const Expected& e = c.expected;
    EXPECT_EQ(overview.enrolled(), e.enrolled);
    EXPECT_EQ(overview.automated(), e.automated);
    EXPECT_EQ(overview.organization(), e.organization);
    EXPECT_EQ(overview.platform(), e.platform);
    EXPECT_EQ(overview.serverHost(), e.serverHost);
    EXPECT_EQ(overview.profiles(), e.profiles);
    EXPECT_EQ(overview.permissions(), e.permissions);
    EXPECT_EQ(overview.agents(), e.agents);
    EXPECT_EQ(overview.rootCertificates(), e.rootCertificates);
    EXPECT_EQ(overview.disk(), e.disk);
    EXPECT_EQ(overview.escrow(), e.escrow);
    EXPECT_EQ(overview.extensionCount(), e.extensionCount);
    EXPECT_EQ(overview.ambiguousIdentity(), e.ambiguousIdentity);
  }
}

TEST(ManagementOverview, VisibilityHasExactlyFourFlags) {
  const contracts::Metrics none{{"organization_visible", 0},
                                {"platform_visible", 0},
                                {"host_visible", 0},
                                {"identity_ambiguous", 0}};
  EXPECT_EQ(ManagementOverview(Snapshot()).visibility(), none);

  const ManagementOverview visible(Snapshot(
      {enrollment("yes", {.vendor = "Jamf", .organization = "Acme", .serverHost = "h.example"},
                  Counters{{"mdm_identity_conflict", 1}})},
      std::nullopt, "1"));
  const contracts::Metrics all{{"organization_visible", 1},
                               {"platform_visible", 1},
                               {"host_visible", 1},
                               {"identity_ambiguous", 1}};
  EXPECT_EQ(visible.visibility(), all);
}

TEST(ManagementOverview, BlankIdentityTextsCountAsAbsent) {
  const ManagementOverview overview(
      Snapshot({enrollment("yes", {.vendor = " \t", .organization = "\u00a0\n", .serverHost = ""}),
                profiles({mdm(std::nullopt, " ", "")})},
               std::nullopt, "1"));
  EXPECT_EQ(overview.organization(), std::nullopt);
  EXPECT_EQ(overview.platform(), std::nullopt);
  EXPECT_EQ(overview.serverHost(), std::nullopt);
  EXPECT_FALSE(overview.ambiguousIdentity());
}

}  // namespace
}  // namespace zorvan::auditcore
