#include <gtest/gtest.h>

#include <vector>

#include "app/panel/logic/OverviewPresentation.h"
#include "app/panel/tests/OverviewFixtures.h"
#include "app/panel/tests/PanelTestSupport.h"

namespace zorvan::panel {
namespace {

using auditcore::ManagementOverview;
using auditcore::Snapshot;

const PanelText kEnglish(contracts::AuditStrings::values(), contracts::AppLanguage::english);
const QString kDash = QString(QChar(kPlaceholder));
const QStringList kAllChecks = {"profiles", "privacy", "extensions",  "certificates",
                                "disk",     "agents",  "preferences", "history"};

TEST(OverviewPresentation, EnrollmentTestsAwaitingForTheTitleAndYesForTheBody) {
  struct Case {
    const char* name;
    Snapshot snapshot;
    bool failure;
    EnrollmentPresentation shown;
  };
  Snapshot neverUpdatedEnrolled(testing::enrolledMac().probes(), std::nullopt, "1");
  const std::vector<Case> cases = {
      {"awaiting",
       {},
       false,
       {std::nullopt, OverviewTone::secondary, "scanning", EnrollmentBody::none}},
      {"awaiting but enrolled",
       neverUpdatedEnrolled,
       false,
       {std::nullopt, OverviewTone::secondary, "scanning", EnrollmentBody::identity}},
      {"enrolled",
       testing::enrolledMac(),
       false,
       {"building.2.fill", OverviewTone::accent, "managedTitle", EnrollmentBody::identity}},
      {"personal",
       testing::personalMac(),
       false,
       {"checkmark.shield.fill", OverviewTone::green, "personalTitle", EnrollmentBody::personal}},
      {"other",
       testing::unknownMac(),
       false,
       {"questionmark.circle.fill", OverviewTone::orange, "unknownTitle", EnrollmentBody::unknown}},
      {"failure without a snapshot",
       {},
       true,
       {"questionmark.circle.fill", OverviewTone::orange, "unknownTitle", EnrollmentBody::unknown}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ManagementOverview summary(c.snapshot);
    EXPECT_EQ(
        enrollmentPresentation(summary.enrolled(), awaitingFirstResult(c.snapshot, c.failure)),
        c.shown);
  }
}

TEST(OverviewPresentation, IdentityRowsShowValuesVerbatimOrNotVisible) {
  const ManagementOverview enrolled(testing::enrolledMac());
  const std::vector<IdentityRow> rows = identityRows(enrolled, EnrollmentBody::identity, kEnglish);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (IdentityRow{"overview-organization", kEnglish.text("organization"),
                                  "Acme & <Co>", true}));
  EXPECT_EQ(rows[1].objectName, "overview-managementPlatform");
  EXPECT_EQ(rows[2].value, "mdm.example.com");
  EXPECT_EQ(rows[3].objectName, "overview-dep");
  EXPECT_EQ(rows[3].value, kEnglish.text("yes"));

  // Enrolled with no visible identity: every value reads "notVisible".
  Snapshot bare(
      {testing::overviewProbe("enrollment", "ok",
                              {testing::overviewRow("1", "profiles", "enrollment", "yes")})},
      testing::kOverviewTime, "1");
  for (const IdentityRow& row :
       identityRows(ManagementOverview(bare), EnrollmentBody::identity, kEnglish)) {
    if (row.objectName == "overview-dep") continue;
    EXPECT_FALSE(row.present) << row.objectName.toStdString();
    EXPECT_EQ(row.value, "Not visible");
  }
  const ManagementOverview personal(testing::personalMac());
  const std::vector<IdentityRow> only = identityRows(personal, EnrollmentBody::personal, kEnglish);
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0].objectName, "overview-dep");
  EXPECT_TRUE(identityRows(personal, EnrollmentBody::unknown, kEnglish).empty());
}

TEST(OverviewPresentation, TilesFollowTheShownChecksAndTheirCounts) {
  const ManagementOverview enrolled(testing::enrolledMac());
  const std::vector<MetricTile> tiles = metricTiles(enrolled, kAllChecks, kEnglish);
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0], (MetricTile{"profiles", "overview-count-profiles",
                                  QString::number(*enrolled.profiles()), kEnglish.text("profiles"),
                                  kEnglish.text("profiles"), OverviewTone::primary}));
  EXPECT_EQ(tiles[1].objectName, "overview-count-privacy");
  EXPECT_EQ(tiles[1].toolTip, kEnglish.text("managedAccess"));
  EXPECT_EQ(tiles[1].tone,
            *enrolled.permissions() >= 1 ? OverviewTone::orange : OverviewTone::primary);
  EXPECT_EQ(tiles[2].label, kEnglish.text("metricAgents"));

  const std::vector<MetricTile> unknown =
      metricTiles(ManagementOverview(Snapshot()), {"agents", "profiles", "disk"}, kEnglish);
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[0].id, "profiles");
  for (const MetricTile& tile : unknown) {
    EXPECT_EQ(tile.number, kDash);
    EXPECT_EQ(tile.toolTip, "Partial");
    EXPECT_EQ(tile.tone, OverviewTone::secondary);
  }
  EXPECT_TRUE(metricTiles(enrolled, {"disk", "history"}, kEnglish).empty());
}

TEST(OverviewPresentation, SecurityCardRowsByShownChecksAndStates) {
  const ManagementOverview enrolled(testing::enrolledMac());
  const std::optional<SecurityCard> full = securityCard(enrolled, kAllChecks, false, kEnglish);
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->seeAll);
  ASSERT_EQ(full->rows.size(), 4u);
  EXPECT_EQ(full->rows[0],
            (SecurityRow{"overview-state-FileVault", "internaldrive", "FileVault",
                         kEnglish.text("encrypted"), OverviewTone::primary, true, "disk"}));
  EXPECT_EQ(full->rows[1].tone, OverviewTone::orange);  // escrow configured
  EXPECT_EQ(full->rows[2].value, "1");
  EXPECT_EQ(full->rows[3].value, "2");

  const std::optional<SecurityCard> awaiting = securityCard(enrolled, {"disk"}, true, kEnglish);
  ASSERT_TRUE(awaiting);
  ASSERT_EQ(awaiting->rows.size(), 2u);
  EXPECT_EQ(awaiting->rows[0].value, kDash);
  EXPECT_TRUE(awaiting->rows[0].dot);
  EXPECT_EQ(awaiting->rows[1].value, kDash);

  const ManagementOverview personal(testing::personalMac());
  const std::optional<SecurityCard> off = securityCard(personal, {"disk"}, false, kEnglish);
  ASSERT_TRUE(off);
  EXPECT_EQ(off->rows[0].value, kEnglish.text("notEncrypted"));
  EXPECT_EQ(off->rows[0].tone, OverviewTone::orange);
  EXPECT_FALSE(off->rows[0].dot);
  EXPECT_EQ(off->rows[1].tone, OverviewTone::secondary);

  const std::optional<SecurityCard> extensionsOnly =
      securityCard(ManagementOverview(Snapshot()), {"extensions"}, false, kEnglish);
  ASSERT_TRUE(extensionsOnly);
  EXPECT_FALSE(extensionsOnly->seeAll);
  ASSERT_EQ(extensionsOnly->rows.size(), 1u);
  EXPECT_EQ(extensionsOnly->rows[0].value, kDash);
  EXPECT_EQ(securityCard(enrolled, {"profiles", "privacy"}, false, kEnglish), std::nullopt);
}

TEST(OverviewPresentation, OnlyWhatChangesTheWidgetsChangesTheShape) {
  const OverviewContent enrolled =
      OverviewContent::of(testing::enrolledMac(), false, kAllChecks, kEnglish);
  struct Case {
    const char* name;
    OverviewContent content;
    bool sameShape;
  };
  const QStringList withoutPrivacy = {"profiles", "agents", "disk", "certificates", "extensions"};
  const QStringList extensionsOnly = {"profiles", "privacy", "agents", "extensions"};
  Snapshot neverUpdatedEnrolled(testing::enrolledMac().probes(), std::nullopt, "1");
  const std::vector<Case> cases = {
      {"the same Mac in Japanese",
       OverviewContent::of(
           testing::enrolledMac(), false, kAllChecks,
           PanelText(contracts::AuditStrings::values(), contracts::AppLanguage::japanese)),
       true},
      {"a failed scan of the same Mac",
       OverviewContent::of(testing::enrolledMac(), true, kAllChecks, kEnglish), true},
      {"still awaiting the first result: no icon",
       OverviewContent::of(neverUpdatedEnrolled, false, kAllChecks, kEnglish), false},
      {"personal: another body",
       OverviewContent::of(testing::personalMac(), false, kAllChecks, kEnglish), false},
      {"a tile fewer", OverviewContent::of(testing::enrolledMac(), false, withoutPrivacy, kEnglish),
       false},
      {"no seeAll", OverviewContent::of(testing::enrolledMac(), false, extensionsOnly, kEnglish),
       false},
      {"no security card",
       OverviewContent::of(testing::enrolledMac(), false, {"profiles", "agents"}, kEnglish), false},
  };
  EXPECT_TRUE(sameOverviewShape(enrolled, enrolled));
  for (const Case& c : cases) {
    EXPECT_EQ(sameOverviewShape(enrolled, c.content), c.sameShape) << c.name;
    EXPECT_EQ(sameOverviewShape(c.content, enrolled), c.sameShape) << c.name;
  }
}

TEST(MetricHover, SurvivesAnyOrderOfEnterAndLeave) {
  struct Step {
    bool enter;
    const char* id;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::optional<QString> hovered;
  };
  const std::vector<Case> cases = {
      {"enter next, then leave previous",
       {{true, "profiles"}, {true, "privacy"}, {false, "profiles"}},
       QStringLiteral("privacy")},
      {"leave previous, then enter next",
       {{true, "profiles"}, {false, "profiles"}, {true, "privacy"}},
       QStringLiteral("privacy")},
      {"leave the hovered tile", {{true, "agents"}, {false, "agents"}}, std::nullopt},
      {"a stray leave", {{false, "agents"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MetricHover hover;
    for (const Step& step : c.steps) {
      if (step.enter) {
        hover.enter(QString::fromLatin1(step.id));
      } else {
        hover.leave(QString::fromLatin1(step.id));
      }
    }
    EXPECT_EQ(hover.hovered(), c.hovered);
    if (c.hovered) {
      EXPECT_TRUE(hover.isHovered(*c.hovered));
    }
    EXPECT_FALSE(hover.isHovered(QStringLiteral("profiles")));
  }
}

}  // namespace
}  // namespace zorvan::panel
