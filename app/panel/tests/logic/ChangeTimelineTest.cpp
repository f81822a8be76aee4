#include <gtest/gtest.h>

#include "app/panel/logic/ChangeTimeFormat.h"
#include "app/panel/logic/ChangeTimeline.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"

namespace zorvan::panel {
namespace {

using auditcore::Change;

PanelText english() {
  return PanelText(contracts::AuditStrings::values(), contracts::AppLanguage::english);
}

Change change(std::string action, std::string kind, std::int64_t risk = 0,
              std::string category = "privacy") {
  Change event;
  event.action = std::move(action);
  event.kind = std::move(kind);
  event.risk = risk;
  event.category = std::move(category);
  event.source = "systemTCC";
  return event;
}

TEST(ChangeTimeline, KeepsTheEventsFromTheCutoffOnInListOrder) {
  const double now = 1'750'000'000.5;
  const double cutoff = now - 7 * 86400.0;
  std::vector<Change> events(5);
  const std::vector<double> times = {now, cutoff + 1, cutoff, now - 1, cutoff - 1};
  for (std::size_t i = 0; i < events.size(); ++i) {
    events[i].id = static_cast<std::int64_t>(i);
    events[i].time = times[i];
  }
  std::vector<std::int64_t> ids;
  for (const Change* recent : recentChanges(events, 7, now)) ids.push_back(recent->id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(recentChanges(events, 30, now).size(), 5U);
  EXPECT_TRUE(recentChanges({}, 7, now).empty());
}

TEST(ChangeTimeline, ColoursAndTitlesEachChange) {
  struct Case {
    Change event;
    DotTone dot;
    const char* title;
  };
  Change withService = change("added", "network", 2, "extensions");
  withService.service = "Camera";
  const std::vector<Case> cases = {
      {change("removed", "permission", 3), DotTone::gray, "Removed · Privacy permission (policy)"},
      {change("added", "permission", 2), DotTone::orange, "Added · Privacy permission (policy)"},
      {change("modified", "managed", 1), DotTone::green, "Changed · Managed"},
      {change("observed", "mdm", 0, "profiles"), DotTone::green, "Observed · MDM"},
      {change("added", "network", 0, "extensions"), DotTone::green, "Added · Network extension"},
      {change("added", "network", 0, "profiles"), DotTone::green, "Added · Network"},
      {withService, DotTone::orange, "Added · Camera"},
      {change("unheard", "word", 0, "x"), DotTone::green, "unheard · word"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.title);
    const ChangeRowTexts texts = changeRowTexts(test.event, {}, english());
    EXPECT_EQ(texts.dot, test.dot);
    EXPECT_EQ(texts.title, QString::fromUtf8(test.title));
  }
}

TEST(ChangeTimeline, BuildsTheNameAndValuesLines) {
  struct Case {
    std::string before;
    std::string after;
    std::optional<std::string> reference;
    std::optional<QString> name;
    const char* values;
  };
  const std::vector<Case> cases = {
      {"allow", "deny", "ref", "<i>Zoom</i>", "Allowed → Denied · System privacy database"},
      {"", "allow", "unknown", std::nullopt, "Allowed · System privacy database"},
      {"deny", "", std::nullopt, std::nullopt, "Denied · System privacy database"},
      {"", "", std::nullopt, std::nullopt, " · System privacy database"},
      {"v1 <b>", "v2", std::nullopt, std::nullopt, "v1 <b> → v2 · System privacy database"},
  };
  const VisibleNames names{{"ref", "<i>Zoom</i>"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.values);
    Change event = change("modified", "permission");
    event.before = test.before;
    event.after = test.after;
    event.reference = test.reference;
    const ChangeRowTexts texts = changeRowTexts(event, names, english());
    EXPECT_EQ(texts.name, test.name);
    EXPECT_EQ(texts.values, QString::fromUtf8(test.values));
  }
}

TEST(ChangeTimeline, ColoursProbeStatusesThatNeedAttention) {
  auto slow = testing::probe("systemTCC", "timeout");
  slow.ms = 25000;
  const auditcore::Snapshot snapshot =
      testing::snapshotOf({testing::probe("profiles", "ok"), testing::probe("agents", "off"),
                           testing::probe("btm", "missing"), testing::probe("userTCC", "denied"),
                           slow, testing::probe("certificates", "partial")});
  std::vector<std::pair<std::string, bool>> alerts;
  for (const ProbeLine& line : probeLines(snapshot, english())) {
    alerts.emplace_back(line.source, line.alert);
  }
  const std::vector<std::pair<std::string, bool>> expected = {
      {"profiles", false}, {"agents", false},   {"btm", false},
      {"userTCC", true},   {"systemTCC", true}, {"certificates", true}};
  EXPECT_EQ(alerts, expected);
  const ProbeLine line = probeLines(snapshot, english())[4];
  EXPECT_EQ(line.label, QStringLiteral("System privacy database"));
  EXPECT_EQ(line.status, QStringLiteral("Timed out"));
  EXPECT_EQ(line.duration, QStringLiteral("25000 ms"));
}

TEST(ChangeTimeFormat, WritesMonthDayAndTimeWithoutYearInTheLocalesOrder) {
  // 2025-06-15 13:04:05 UTC, shown in Berlin (summer time, UTC+2).
  const double time = 1749992645;
  struct Case {
    const char* locale;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"en-US", "Jun 15, 3:04:05\u202fPM"},
      {"de", "15. Juni, 15:04:05"},
      {"ja", "6月15日 15:04:05"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.locale);
    const ChangeTimeFormat format(QString::fromUtf8(test.locale), "Europe/Berlin");
    EXPECT_EQ(format.format(time), QString::fromUtf8(test.text));
  }
}

}  // namespace
}  // namespace zorvan::panel
