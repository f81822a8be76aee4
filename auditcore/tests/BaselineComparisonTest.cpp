#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "auditcore/BaselineComparison.h"
#include "auditcore/tests/RecordFixture.h"

namespace zorvan::auditcore {
namespace {

using namespace testing;

constexpr std::string_view kInstallation = "6F9619FF-8B86-4011-B42D-00C04FC964FF";

// What the history store would hold between calls: baselines and rule versions by source.
struct Store {
  std::map<std::string, Baseline> baselines;
  std::map<std::string, std::string> ruleVersions;
  std::set<std::string> unreadable;  // sources whose stored baseline does not decode
};

struct Step {
  std::vector<Probe> probes{};
  std::vector<std::string> expected{};  // describe() of the changes, in any order
  std::string ruleVersion = "1.0.0";
  double offset = 0;  // seconds after kBase
  std::int64_t rebaselines = 0;
  std::function<void(Store&)> before{};               // changes the store before the call
  std::optional<std::vector<std::string>> written{};  // sources whose baseline the call stores
  std::optional<std::map<std::string, std::string>> versions{};  // the versions after the call
  std::vector<std::string> dropped{};  // sources whose unreadable baseline the call drops
};

struct CompareCase {
  const char* label;
  std::vector<Step> steps;
};

void forgetRuleVersions(Store& store) { store.ruleVersions.clear(); }

std::function<void(Store&)> damage(std::string source) {
  return [source](Store& store) {
    store.baselines.erase(source);
    store.unreadable.insert(source);
  };
}

void forgetServices(Store& store) {
  for (auto& [source, baseline] : store.baselines) {
    for (auto& [key, entry] : baseline) entry.service.reset();
  }
}

// One call of the history store, in memory: every record that counts is compared with what the
// store holds, and the store takes what the comparison asks it to.
struct Call {
  std::vector<std::string> changes;
  std::vector<std::string> written;
  std::vector<std::string> dropped;
  std::int64_t rebaselines = 0;
};

Call record(Store& store, const Step& step) {
  const double now = kBase + step.offset;
  Call call;
  for (const Probe& p : step.probes) {
    if (!countsForHistory(p)) continue;
    StoredBaseline stored;
    if (const auto found = store.baselines.find(p.source); found != store.baselines.end()) {
      stored.baseline = found->second;
    }
    stored.unreadable = store.unreadable.contains(p.source);
    if (const auto found = store.ruleVersions.find(p.source);
        tiedToRuleVersion(p) && found != store.ruleVersions.end()) {
      stored.ruleVersion = found->second;
    }
    BaselineComparison comparison =
        compareBaseline(p, std::move(stored), kInstallation, step.ruleVersion, now);
    for (const Change& change : comparison.changes) {
      call.changes.push_back(describe(change, now));
      EXPECT_EQ(change.reference.value_or("").size(), 64u);
    }
    if (comparison.rebaselined) ++call.rebaselines;
    if (comparison.ruleVersionToStore)
      store.ruleVersions[p.source] = *comparison.ruleVersionToStore;
    if (comparison.baselineToStore) {
      store.baselines[p.source] = std::move(*comparison.baselineToStore);
      store.unreadable.erase(p.source);
      call.written.push_back(p.source);
    }
    if (comparison.dropStoredBaseline) {
      store.unreadable.erase(p.source);
      call.dropped.push_back(p.source);
    }
  }
  return call;
}

std::vector<CompareCase> compareCases() {
  const auto preference = [](int n) {
    return row(n, "preferences", "managedPreference", "configured");
  };
  const std::string modifiedPreference =
      "preferences managedPreference modified configured>configured";
  return {
      {"a first baseline is silent and an identical scan neither reports nor rewrites",
       {{.probes = {probe("profiles", {kWifi, kVpn})}},
        {.probes = {probe("profiles", {kWifi, kVpn})},
         .offset = 60,
         .written = std::vector<std::string>{}}}},
      {"added, removed and modified",
       {{.probes = {probe("profiles", {kWifi, kVpn})}},
        {.probes = {probe("profiles", {changed(kWifi, [](Finding& f) { f.state = "pending"; }),
                                       row(3, "profiles", "payload", "configured")})},
         .expected = {"profiles profile modified installed>pending",
                      "profiles profile removed installed>",
                      "profiles payload added >configured"}}}},
      {"risk, kind, category and every part of the revision digest make a modification",
       {{.probes = {probe("preferences",
                          {preference(1), preference(2), preference(3), preference(4),
                           preference(5), preference(6), preference(7)})}},
        {.probes = {probe("preferences",
                          {changed(preference(1), [](Finding& f) { f.risk = 2; }),
                           changed(preference(2), [](Finding& f) { f.kind = "reporting"; }),
                           changed(preference(3), [](Finding& f) { f.category = "agents"; }),
                           changed(preference(4), [](Finding& f) { f.revision = "r2"; }),
                           changed(preference(5), [](Finding& f) { f.name = "renamed"; }),
                           changed(preference(6), [](Finding& f) { f.info = "detail"; }),
                           changed(preference(7), [](Finding& f) { f.vendor = "Vendor"; })})},
         .expected = {modifiedPreference, "preferences reporting modified configured>configured",
                      modifiedPreference, modifiedPreference, modifiedPreference,
                      modifiedPreference, modifiedPreference}}}},
      {"a first agents scan observes only its activity rows, and vanished activity is quiet",
       {{.probes = {probe("agents", {kAgent, kCheckin})},
         .expected = {"agents checkin observed >observed"}},
        {.probes = {probe("agents", {kAgent, kCheckin})}},
        {.probes = {probe("agents", {kAgent})}},
        {.probes = {probe("agents", {kAgent, row(8, "agents", "agent", "active")})},
         .expected = {"agents agent added >active"}}}},
      {"activity records are observed at every call, their baseline never stored",
       {{.probes = {probe("unified", {row(5, "agents", "delivery", "observed")})},
         .expected = {"unified delivery observed >observed"},
         .written = std::vector<std::string>{}},
        {.probes = {probe("unified", {row(5, "agents", "delivery", "observed")})},
         .expected = {"unified delivery observed >observed"}}}},
      {"observation times outside the window are stamped now for agents",
       {{.probes = {probe("agents",
                          {observedAt(row(10, "agents", "policy", "observed"), -31 * kDay),
                           observedAt(row(11, "agents", "script", "observed"), 600),
                           observedAt(row(12, "agents", "checkin", "observed"), 240),
                           observedAt(row(13, "agents", "sync", "observed"), -3600)})},
         .expected = {"agents policy observed >observed", "agents script observed >observed",
                      "agents checkin observed >observed",
                      "agents sync observed >observed @-3600"}}}},
      {"a new rule version re-baselines silently, except the exempt sources",
       {{.probes = {probe("enrollment", {kEnrolled}), probe("profiles", {kWifi}),
                    probe("launch", {kDaemon}),
                    probe("fv.status", {row(20, "disk", "status", "yes")})}},
        {.probes = {probe("enrollment", {changed(kEnrolled, [](Finding& f) { f.risk = 1; })}),
                    probe("profiles", {kVpn}), probe("launch", {}),
                    probe("fv.status", {row(20, "disk", "status", "no")})},
         .expected = {"enrollment enrollment modified yes>yes", "fv.status status modified yes>no"},
         .ruleVersion = "2.0.0",
         .rebaselines = 2,
         .versions =
             std::map<std::string, std::string>{{"launch", "2.0.0"}, {"profiles", "2.0.0"}}},
        {.probes = {probe("profiles", {kWifi}), probe("launch", {})},
         .expected = {"profiles profile added >installed", "profiles profile removed installed>"},
         .ruleVersion = "2.0.0"}}},
      {"a baseline without a stored rule version counts as taken under 1.0.0",
       {{.probes = {probe("launch", {kDaemon})}},
        {.probes = {probe("launch", {changed(kDaemon, [](Finding& f) { f.state = "inactive"; })})},
         .expected = {"launch launchDaemon modified active>inactive"},
         .before = forgetRuleVersions},
        {.probes = {probe("launch", {kDaemon})},
         .ruleVersion = "1.0.1",
         .rebaselines = 1,
         .before = forgetRuleVersions}}},
      {"a service that appears on an older entry is no event but is stored",
       {{.probes = {probe("systemTCC", {kCamera})}},
        {.probes = {probe("systemTCC", {kCamera})},
         .before = forgetServices,
         .written = std::vector<std::string>{"systemTCC"}},
        {.probes = {probe("systemTCC", {changed(kCamera, [](Finding& f) { f.state = "deny"; })})},
         .expected = {"systemTCC user modified allow>deny Camera"}}}},
      {"an unreadable baseline is replaced silently, under a new rule version too",
       {{.probes = {probe("profiles", {kWifi}), probe("launch", {kDaemon})}},
        {.probes = {probe("profiles", {kVpn}), probe("launch", {})},
         .expected = {"profiles profile added >installed", "profiles profile removed installed>"},
         .before = damage("launch"),
         .written = std::vector<std::string>{"profiles", "launch"}},
        {.probes = {probe("launch", {kDaemon})}, .expected = {"launch launchDaemon added >active"}},
        {.probes = {probe("launch", {})},
         .ruleVersion = "2.0.0",
         .before = damage("launch"),
         .written = std::vector<std::string>{"launch"},
         .versions =
             std::map<std::string, std::string>{{"launch", "2.0.0"}, {"profiles", "1.0.0"}}}}},
      {"sources compared with an empty baseline stay quiet when theirs is unreadable",
       {{.probes = {probe("agents", {kAgent, kCheckin}),
                    probe("agentLogs", {observedAt(kScript, -60)}, "partial"),
                    probe("unified", {row(5, "agents", "delivery", "observed")})},
         .before =
             [](Store& store) {
               for (const char* source : {"agents", "agentLogs", "unified"}) {
                 damage(source)(store);
               }
             },
         .written = std::vector<std::string>{"agents"},
         .dropped = {"agentLogs", "unified"}},
        {.probes = {probe("agents", {kAgent, kCheckin}),
                    probe("agentLogs", {observedAt(kScript, -60)}, "partial")},
         .expected = {"agentLogs script observed >observed @-60"},
         .written = std::vector<std::string>{}}}},
      {"an activity row that only changes its name is no event",
       {{.probes = {probe("agents", {kScript})}, .expected = {"agents script observed >observed"}},
        {.probes = {probe("agents", {changed(kScript, [](Finding& f) { f.name = "other"; })})}}}},
  };
}

TEST(BaselineComparison, ComparesAsTheTableSays) {
  for (const CompareCase& c : compareCases()) {
    SCOPED_TRACE(c.label);
    Store store;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& step = c.steps[i];
      if (step.before) step.before(store);
      Call call = record(store, step);
      std::vector<std::string> expected = step.expected;
      std::sort(call.changes.begin(), call.changes.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(call.changes, expected);
      EXPECT_EQ(call.rebaselines, step.rebaselines);
      if (step.written) {
        EXPECT_EQ(call.written, *step.written);
      }
      if (step.versions) {
        EXPECT_EQ(store.ruleVersions, *step.versions);
      }
      EXPECT_EQ(call.dropped, step.dropped);
    }
  }
}

}  // namespace
}  // namespace zorvan::auditcore
