// The lists of every tab over the small reference Mac: the worker's real answer (generated and
// scanned through the worker's test harness at test time) decoded into a snapshot.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/panel/logic/InspectionList.h"
#include "app/panel/logic/InspectionOrder.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/shell/preferences/Provider.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/TextMatching.h"
#include "reference_mac_scan.h"

namespace zorvan::panel {
namespace {

using auditcore::Finding;
using auditcore::Snapshot;

class ReferenceMacList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QTemporaryDir folder;
    const auto scan = zorvan::testing::scanReferenceMac("small", folder.path().toStdString());
    ASSERT_EQ(scan.failure, "");
    const nlohmann::json answer = nlohmann::json::parse(scan.answer);
    std::vector<auditcore::Probe> probes;
    for (const auto& record : answer.at("result")) {
      auto probe = auditcore::Probe::decode(record);
      ASSERT_TRUE(probe.ok());
      probes.push_back(std::move(*probe));
    }
    s_snapshot = new Snapshot(std::move(probes), std::nullopt, "1");
  }
  static void TearDownTestSuite() {
    delete s_snapshot;
    s_snapshot = nullptr;
  }

  static InspectionRows rows(const Snapshot& snapshot) {
    return InspectionRows(
        snapshot, PanelText(contracts::AuditStrings::values(), contracts::AppLanguage::english),
        QLocale(QLocale::English));
  }

  static Snapshot* s_snapshot;
};

Snapshot* ReferenceMacList::s_snapshot = nullptr;

using SectionCounts = std::vector<std::pair<QString, std::size_t>>;

struct TabCase {
  QStringList categories;
  bool deep;
  SectionCounts expected;
};

TEST_F(ReferenceMacList, SectionsOfEveryTab) {
  ASSERT_NE(s_snapshot, nullptr);
  const InspectionRows prepared = rows(*s_snapshot);
  const std::vector<TabCase> cases = {
      {{"profiles", "preferences"},
       true,
       {{"profiles", 9},
        {"policyItems", 15},
        {"registration", 2},
        {"systemServices", 2},
        {"preferences", 14}}},
      {{"privacy"}, true, {{"managed", 11}, {"local", 6}}},
      {{"privacy"}, false, {{"managed", 11}}},
      {{"extensions", "agents"}, true, {{"agents", 14}, {"extensions", 17}}},
      {{"certificates", "disk"}, true, {{"disk", 8}, {"certificates", 4}}},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.categories.join(u',').toStdString() + (c.deep ? " deep" : ""));
    const ListSettings settings{c.deep, false, shell::defaultProviderIds()};
    const InspectionList list(c.categories);
    const InspectionListContent content = list.content(prepared, settings);
    SectionCounts counts;
    for (const ShownSection& shown : content.sections) {
      counts.emplace_back(shown.section.id, shown.section.rows.size());
      EXPECT_EQ(shown.coverage, std::nullopt);  // every probe of this Mac finished "ok"
    }
    EXPECT_EQ(counts, c.expected);
    EXPECT_EQ(content.emptyState, std::nullopt);
    EXPECT_EQ(content.profileCoverageNote, std::nullopt);
  }
}

TEST_F(ReferenceMacList, RowsAreInDisplayOrderAndFoundByTheirNames) {
  ASSERT_NE(s_snapshot, nullptr);
  const InspectionRows prepared = rows(*s_snapshot);
  const ListSettings settings{true, false, shell::defaultProviderIds()};
  const QCollator collator = shell::standardCollator(QLocale(QLocale::English));
  for (const QString& category : shell::defaultProviderIds()) {
    SCOPED_TRACE(category.toStdString());
    InspectionList list({category});
    const std::vector<const Finding*> shown = list.rows(category, prepared, settings);
    EXPECT_EQ(shown.empty(), category == "history");
    for (std::size_t i = 1; i < shown.size(); ++i) {
      EXPECT_FALSE(precedes(*shown[i], *shown[i - 1], category.toStdString(), collator));
    }
    for (const Finding* row : shown) {
      if (row->name.empty()) continue;
      list.setQuery(shell::toQString(row->name).toUpper());
      const std::vector<const Finding*> found = list.rows(category, prepared, settings);
      EXPECT_NE(std::find(found.begin(), found.end(), row), found.end()) << row->name;
    }
  }
}

TEST_F(ReferenceMacList, CertificatesAndDiskInTheirOrder) {
  ASSERT_NE(s_snapshot, nullptr);
  const InspectionRows prepared = rows(*s_snapshot);
  const ListSettings settings{true, false, shell::defaultProviderIds()};
  const InspectionList list({"certificates", "disk"});
  std::vector<std::string> certificates;
  for (const Finding* row : list.rows("certificates", prepared, settings)) {
    certificates.push_back(row->name);
  }
  EXPECT_EQ(certificates, (std::vector<std::string>{"Acme Root CA", "Zscaler Root CA",
                                                    "Denied Test CA", "Old Corp Root"}));
  std::vector<std::string> disk;
  for (const Finding* row : list.rows("disk", prepared, settings)) disk.push_back(row->kind);
  EXPECT_EQ(disk, (std::vector<std::string>{
                      "status", "escrow", "diskPolicy", "deviceLock", "eraseDevice",
                      "remoteDesktop", "hasinstitutionalrecoverykey", "haspersonalrecoverykey"}));
}

TEST_F(ReferenceMacList, AFailedProbeAddsItsNoteAndTheComparisonCounts) {
  ASSERT_NE(s_snapshot, nullptr);
  const InspectionRows prepared = rows(s_snapshot->invalidating({"systemTCC"}));
  const ListSettings settings{true, false, shell::defaultProviderIds()};
  const InspectionList list({"privacy"});
  const InspectionListContent content = list.content(prepared, settings);
  ASSERT_EQ(content.sections.size(), 2u);
  EXPECT_EQ(content.sections[1].section.id, "local");
  ASSERT_TRUE(content.sections[1].coverage.has_value());
  EXPECT_TRUE(content.sections[1].coverage->endsWith(QStringLiteral(" · ") +
                                                     prepared.text().text("error")));
  EXPECT_FALSE(content.sections[1].offersFullDiskAccess);
  EXPECT_EQ(list.comparisonChips(rows(*s_snapshot).snapshot(), settings),
            (std::vector<ComparisonChip>{{"compare", 2, false, true}}));
}

}  // namespace
}  // namespace zorvan::panel
