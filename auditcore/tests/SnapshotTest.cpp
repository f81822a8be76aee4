#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "auditcore/Snapshot.h"

namespace zorvan::auditcore {
namespace {

Finding row(std::string category, std::string kind, std::string state, std::int64_t risk = 0,
            std::optional<std::string> subject = std::nullopt) {
  Finding f;
  static int next = 0;  // distinct ids, so rows compare by content only where a test wants
  const std::string n = std::to_string(++next);
  f.id = std::string(32 - n.size(), '0') + n;
  f.category = std::move(category);
  f.kind = std::move(kind);
  f.name = "name";
  f.state = std::move(state);
  f.risk = risk;
  f.subject = std::move(subject);
  return f;
}

Probe probe(std::string source, std::string status = "ok", std::vector<Finding> rows = {}) {
  Probe p;
  p.source = std::move(source);
  p.status = std::move(status);
  p.rows = std::move(rows);
  return p;
}

Probe enrolled(std::string state = "yes") {
  return probe("enrollment", "ok", {row("profiles", "enrollment", std::move(state))});
}

Probe profilesWithCounters(std::optional<std::map<std::string, std::int64_t>> counters) {
  Probe p = probe("profiles");
  p.counters = std::move(counters);
  return p;
}

Snapshot of(std::vector<Probe> probes) { return Snapshot(std::move(probes), std::nullopt, "1"); }

TEST(Snapshot, EmptySnapshotVerdicts) {
  const Snapshot empty;
  EXPECT_EQ(empty.enrollment(), "unknown");
  EXPECT_EQ(empty.state(), "uncertain");
  EXPECT_FALSE(empty.limitedProfileVisibility());
  EXPECT_FALSE(empty.partial());
  EXPECT_EQ(empty.score(), 0);
  EXPECT_EQ(empty.tier(), 1);
  EXPECT_FALSE(empty.updated().has_value());
}

TEST(Snapshot, EnrollmentTable) {
  struct Case {
    const char* label;
    std::vector<Probe> probes;
    std::string enrollment;
    std::string state;
  };
  const std::vector<Case> cases = {
      {"no enrollment probe", {probe("profiles")}, "unknown", "uncertain"},
      {"partial probe with yes",
       {probe("enrollment", "partial", {row("profiles", "enrollment", "yes")})},
       "unknown",
       "uncertain"},
      {"two rows yes",
       {probe("enrollment", "ok",
              {row("profiles", "enrollment", "yes"), row("profiles", "enrollment", "yes")})},
       "yes",
       "managedMac"},
      {"one row no", {enrolled("no")}, "no", "unmanaged"},
      {"rows yes and no",
       {probe("enrollment", "ok",
              {row("profiles", "enrollment", "yes"), row("profiles", "enrollment", "no")})},
       "unknown",
       "uncertain"},
      {"only a dep row",
       {probe("enrollment", "ok", {row("profiles", "dep", "yes")})},
       "unknown",
       "uncertain"},
      {"state unknown", {enrolled("unknown")}, "unknown", "uncertain"},
      {"the first enrollment probe decides", {enrolled("no"), enrolled("yes")}, "no", "unmanaged"},
  };
  for (const Case& c : cases) {
    const Snapshot snapshot = of(c.probes);
    EXPECT_EQ(snapshot.enrollment(), c.enrollment) << c.label;
    EXPECT_EQ(snapshot.state(), c.state) << c.label;
  }
}

TEST(Snapshot, ScoreTable) {
  struct Case {
    const char* label;
    std::vector<Finding> rows;
    int score;
  };
  const std::vector<Case> cases = {
      {"one category, risks 1 2 3",
       {row("agents", "agent", "active", 1), row("agents", "agent", "active", 2),
        row("agents", "agent", "active", 3)},
       30},
      {"highest risks 2 and 1",
       {row("agents", "agent", "active", 2), row("agents", "agent", "active", 0),
        row("disk", "status", "no", 1)},
       20},
      {"four categories at risk 3 are capped",
       {row("agents", "agent", "active", 3), row("disk", "status", "no", 3),
        row("privacy", "user", "allow", 3), row("certificates", "rootCA", "trusted", 3)},
       100},
      {"risk 0 only", {row("agents", "agent", "active", 0)}, 0},
      {"risk above 3 weighs as 3", {row("agents", "agent", "active", 9)}, 30},
      {"negative risk weighs nothing", {row("agents", "agent", "active", -2)}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(of({probe("agents", "ok", c.rows)}).score(), c.score) << c.label;
  }
}

TEST(Snapshot, TierTable) {
  struct Case {
    const char* label;
    std::vector<Probe> probes;
    int tier;
  };
  const std::vector<Case> cases = {
      {"not enrolled, two categories at risk 1 (score 10)",
       {enrolled("no"),
        probe("agents", "ok",
              {row("agents", "agent", "active", 1), row("disk", "status", "no", 1)})},
       0},
      {"not enrolled, one category at risk 2 (score 15)",
       {enrolled("no"), probe("agents", "ok", {row("agents", "agent", "active", 2)})},
       1},
      {"not enrolled, one row at risk 3",
       {enrolled("no"), probe("agents", "ok", {row("agents", "agent", "active", 3)})},
       2},
      {"not enrolled, score 50 without risk 3",
       {enrolled("no"),
        probe("agents", "ok",
              {row("agents", "agent", "active", 2), row("disk", "status", "no", 2),
               row("privacy", "user", "allow", 2), row("certificates", "rootCA", "trusted", 1)})},
       2},
      {"not enrolled, score 0 but partial", {enrolled("no"), probe("launch", "timeout")}, 1},
      {"enrolled, nothing at risk", {enrolled("yes")}, 1},
      {"enrollment unknown", {probe("agents")}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(of(c.probes).tier(), c.tier) << c.label;
  }
}

TEST(Snapshot, PartialTable) {
  struct Case {
    const char* source;
    const char* status;
    bool partial;
  };
  const std::vector<Case> cases = {
      {"fv.haspersonalrecoverykey", "denied", false},
      {"fv.hasinstitutionalrecoverykey", "missing", false},
      {"fv.haspersonalrecoverykey", "error", true},
      {"fv.status", "denied", true},
      {"userTCC", "missing", false},
      {"overrides", "missing", false},
      {"agentLogs", "missing", false},
      {"userTCC", "denied", true},
      {"systemTCC", "missing", true},
      {"btm", "off", false},
      {"launch", "ok", false},
      {"launch", "partial", true},
      {"profiles", "limit", true},
  };
  for (const Case& c : cases) {
    const Snapshot snapshot = of({enrolled("no"), probe(c.source, c.status)});
    EXPECT_EQ(snapshot.partial(), c.partial) << c.source << " " << c.status;
  }
}

TEST(Snapshot, LimitedProfileVisibilityTable) {
  using Counters = std::map<std::string, std::int64_t>;
  struct Case {
    const char* label;
    std::vector<Probe> probes;
    bool limited;
  };
  const std::vector<Case> cases = {
      {"enrolled, no device-scope profile",
       {enrolled(), profilesWithCounters(Counters{{"scope_device", 0}})},
       true},
      {"enrolled, three device-scope profiles",
       {enrolled(), profilesWithCounters(Counters{{"scope_device", 3}})},
       false},
      {"enrolled, counters absent", {enrolled(), profilesWithCounters(std::nullopt)}, true},
      {"enrolled, counters empty", {enrolled(), profilesWithCounters(Counters{})}, true},
      {"enrolled, counters without scope_device",
       {enrolled(), profilesWithCounters(Counters{{"profile_count", 4}})},
       true},
      {"enrolled, no profiles probe", {enrolled()}, false},
      {"not enrolled",
       {enrolled("no"), profilesWithCounters(Counters{{"scope_device", 0}})},
       false},
  };
  for (const Case& c : cases) {
    const Snapshot snapshot = of(c.probes);
    EXPECT_EQ(snapshot.limitedProfileVisibility(), c.limited) << c.label;
    // With every probe "ok", partial follows the visibility alone.
    EXPECT_EQ(snapshot.partial(), c.limited) << c.label;
  }
}

TEST(Snapshot, PermissionComparisonTable) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> grants;  // kind, state
    bool matched;
    bool differing;
  };
  const std::vector<Case> cases = {
      {"managed allow, user deny", {{"permission", "allow"}, {"user", "deny"}}, true, true},
      {"two user grants", {{"user", "allow"}, {"user", "deny"}}, false, false},
      {"permission and managed only", {{"permission", "allow"}, {"managed", "allow"}}, true, false},
      {"user and local, nothing managed", {{"user", "allow"}, {"local", "deny"}}, false, false},
      {"one managed grant", {{"permission", "deny"}}, false, false},
      {"managed deny, user allow", {{"managed", "deny"}, {"user", "allow"}}, true, true},
  };
  for (const Case& c : cases) {
    std::vector<Finding> rows;
    for (const auto& [kind, state] : c.grants) {
      rows.push_back(row("privacy", kind, state, 0, "subject-a"));
    }
    const Snapshot snapshot = of({probe("overrides", "ok", rows)});
    EXPECT_EQ(snapshot.matchedPermissions(), c.matched ? 1u : 0u) << c.label;
    EXPECT_EQ(snapshot.differingPermissions(), c.differing ? 1u : 0u) << c.label;
    EXPECT_EQ(snapshot.isMatched(rows[0], false), c.matched) << c.label;
    EXPECT_EQ(snapshot.isMatched(rows[0], true), c.differing) << c.label;
  }
}

TEST(Snapshot, GrantsAcrossProbesAreComparedBySubject) {
  const Finding managed = row("privacy", "permission", "allow", 2, "subject-a");
  const Finding user = row("privacy", "user", "deny", 0, "subject-a");
  const Finding other = row("privacy", "user", "allow", 0, "subject-b");
  const Finding noSubject = row("privacy", "user", "allow", 0, std::nullopt);
  const Finding emptySubject = row("privacy", "managed", "allow", 0, "");
  const Finding notPrivacy = row("agents", "agent", "active", 0, "subject-a");
  const Snapshot snapshot = of({probe("profiles", "ok", {managed, notPrivacy}),
                                probe("userTCC", "ok", {user, other, noSubject, emptySubject})});

  EXPECT_EQ(snapshot.related(managed), std::vector<Finding>{user});
  EXPECT_EQ(snapshot.related(user), std::vector<Finding>{managed});
  EXPECT_TRUE(snapshot.related(other).empty());
  EXPECT_TRUE(snapshot.related(noSubject).empty());
  EXPECT_TRUE(snapshot.isMatched(user, true));
  EXPECT_FALSE(snapshot.isMatched(notPrivacy, false));
  EXPECT_FALSE(snapshot.isMatched(noSubject, false));
  EXPECT_EQ(snapshot.matchedPermissions(), 1u);
}

TEST(Snapshot, RowsKeepProbeOrderAndDuplicatesAndMapToTheirSource) {
  Finding shared = row("agents", "agent", "active");
  const Finding first = row("agents", "process", "active");
  const Snapshot snapshot =
      of({probe("agents", "ok", {first, shared}), probe("agentLogs", "ok", {shared})});
  EXPECT_EQ(snapshot.rows(), (std::vector<Finding>{first, shared, shared}));
  EXPECT_EQ(snapshot.rowSources().at(first.id), "agents");
  EXPECT_EQ(snapshot.rowSources().at(shared.id), "agentLogs");
}

TEST(Snapshot, MergingReplacesGivenSourcesAndSortsBySource) {
  const Probe oldProfiles = probe("profiles", "ok", {row("profiles", "profile", "installed")});
  const Snapshot before(std::vector<Probe>{oldProfiles, enrolled("no")}, std::nullopt, "7");
  const TimePoint at = std::chrono::system_clock::from_time_t(1700000000);

  const Probe newEnrollment = enrolled("yes");
  const Snapshot after = before.merging({newEnrollment, probe("agents")}, at);
  ASSERT_EQ(after.probes().size(), 3u);
  EXPECT_EQ(after.probes()[0].source, "agents");
  EXPECT_EQ(after.probes()[1], newEnrollment);
  EXPECT_EQ(after.probes()[2], oldProfiles);
  EXPECT_EQ(after.updated(), at);
  EXPECT_EQ(after.ruleVersion(), "7");
  EXPECT_EQ(after.enrollment(), "yes");
  EXPECT_EQ(after.rows().size(), 2u);

  EXPECT_EQ(before.merging({}, at, "8").ruleVersion(), "8");
}

TEST(Snapshot, MergingSortsByByteOrder) {
  const Snapshot merged = Snapshot().merging(
      {probe("userTCC"), probe("agents"), probe("fv.status"), probe("agentLogs"), probe("btm")},
      TimePoint{});
  std::vector<std::string> sources;
  for (const Probe& p : merged.probes()) sources.push_back(p.source);
  EXPECT_EQ(sources,
            (std::vector<std::string>{"agentLogs", "agents", "btm", "fv.status", "userTCC"}));
}

TEST(Snapshot, InvalidatingEverythingFailsAllFifteenSources) {
  const Snapshot before = of({enrolled("yes"), probe("unified", "ok")});
  const TimePoint at = std::chrono::system_clock::from_time_t(1700000000);
  const Snapshot after = before.invalidating({}, at);
  ASSERT_EQ(after.probes().size(), 16u);  // the activity record stays
  for (const Probe& p : after.probes()) {
    if (p.source == "unified") continue;
    EXPECT_EQ(p.status, "error") << p.source;
    EXPECT_EQ(p.exit, -1);
    EXPECT_EQ(p.errors, 1);
    EXPECT_EQ(p.read, 0);
    EXPECT_TRUE(p.rows.empty());
    EXPECT_FALSE(p.counters.has_value());
  }
  EXPECT_EQ(after.enrollment(), "unknown");
  EXPECT_EQ(after.updated(), at);
  EXPECT_EQ(after.ruleVersion(), "1");
}

TEST(Snapshot, InvalidatingNamedSourcesKeepsTheOthers) {
  const Probe profiles = probe("profiles", "ok", {row("profiles", "profile", "installed")});
  const Snapshot before = of({enrolled("yes"), profiles});
  const TimePoint at = std::chrono::system_clock::from_time_t(1700000000);

  const Snapshot after = before.invalidating({"enrollment", "enrollment", "unified", "bogus"}, at);
  ASSERT_EQ(after.probes().size(), 2u);
  EXPECT_EQ(after.probes()[0].source, "enrollment");
  EXPECT_EQ(after.probes()[0].status, "error");
  EXPECT_EQ(after.probes()[1], profiles);

  const Snapshot untouched = before.invalidating({"bogus", "unified"}, at);
  EXPECT_EQ(untouched.probes(), before.probes());
  EXPECT_EQ(untouched.updated(), at);
}

}  // namespace
}  // namespace zorvan::auditcore
