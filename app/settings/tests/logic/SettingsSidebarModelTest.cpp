#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QUndoStack>

#include "app/settings/logic/SettingsSidebarModel.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/settings/tests/logic/SettingsSidebarTestSupport.h"

namespace zorvan::settings {
namespace {

using testing::hiding;
using testing::SidebarParts;

const QStringList kPanes{"settings-pane-general", "settings-pane-appearance",
                         "settings-pane-privacy", "settings-pane-updates", "settings-pane-about"};
const QString kHeader = "settings-sidebar-checks";
const QString kNotice = "settings-sidebar-notice";
const QString kClear = "settings-sidebar-clear-filters";
const QStringList kDefault = shell::defaultProviderIds();

QStringList checks(const QStringList& ids) {
  QStringList identifiers;
  for (const QString& id : ids) identifiers.append("settings-provider-" + id);
  return identifiers;
}

QStringList identifiers(const QAbstractItemModel& model) {
  QStringList result;
  for (int row = 0; row < model.rowCount(); ++row) {
    result.append(model.index(row, 0).data(SettingsSidebarModel::IdentifierRole).toString());
  }
  return result;
}

struct ModelFixture {
  explicit ModelFixture(QMap<QString, QVariant> stored = {})
      : parts(std::move(stored)),
        model(parts.store, parts.scan, parts.l10n),
        tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal) {
    model.setUndoStack(&stack);
  }

  SidebarParts parts;
  SettingsSidebarModel model;
  QAbstractItemModelTester tester;
  QUndoStack stack;
};

TEST(SettingsSidebarModel, QueriesFilterPanesAndChecksWithTheNoticeRule) {
  struct Case {
    QString query;
    QStringList hidden;
    bool enabledOnly;
    QStringList rows;
    QString notice;  // empty: no notice
  };
  const QStringList allChecks = QStringList{kHeader} + checks(kDefault);
  for (const Case& c : std::vector<Case>{
           {"", {}, false, kPanes + allChecks, ""},
           {"   ", {}, false, kPanes + allChecks, ""},
           {"  Privacy  ",
            {},
            false,
            {"settings-pane-privacy", kHeader, checks({"privacy"})[0]},
            ""},
           // Both tokens in the pane title; neither check candidate holds "sec".
           {"priv sec", {}, false, {"settings-pane-privacy", kHeader}, ""},
           // One token in the identifier, the other only in the display name.
           {"disk device", {}, false, QStringList{kHeader} + checks({"disk"}), ""},
           {"disk\ndevice", {}, false, QStringList{kHeader} + checks({"disk"}), ""},
           {"General", {}, false, {"settings-pane-general", kHeader}, ""},
           {"zzz", {}, false, {kHeader}, "No matching settings or checks"},
           {"", kDefault, true, kPanes + QStringList{kHeader}, "No matching checks"},
           {"Privacy", {"privacy"}, true, {"settings-pane-privacy", kHeader}, ""},
           {"disk", {"disk"}, true, {kHeader}, "No matching settings or checks"},
       }) {
    ModelFixture f(hiding(c.hidden));
    f.parts.store.setProvidersEnabledOnly(c.enabledOnly);
    f.model.setQuery(c.query);
    QStringList expected = c.rows;
    if (!c.notice.isEmpty()) expected << kNotice << kClear;
    EXPECT_EQ(identifiers(f.model), expected) << "query \"" << c.query.toStdString() << '"';
    const int notice = f.model.rowOf(kNotice);
    if (!c.notice.isEmpty() && notice >= 0) {
      EXPECT_EQ(f.model.index(notice).data().toString(), c.notice);
    }
  }
}

TEST(SettingsSidebarModel, ClearFiltersEmptiesTheQueryAndTurnsEnabledOnlyOff) {
  ModelFixture f(hiding({"disk"}));
  f.parts.store.setProvidersSortedAlphabetically(true);
  f.parts.store.setProvidersEnabledOnly(true);
  f.model.setQuery("zzz");
  QSignalSpy queries(&f.model, &SettingsSidebarModel::queryChanged);
  f.model.clearFilters();
  EXPECT_EQ(f.model.query(), "");
  EXPECT_EQ(queries.count(), 1);
  EXPECT_FALSE(f.parts.store.providersEnabledOnly());
  EXPECT_TRUE(f.parts.store.providersSortedAlphabetically());
  EXPECT_EQ(f.model.shownProviderIds().size(), 8);
}

TEST(SettingsSidebarModel, ReorderingOnlyWithoutSortingFilteringOrQuery) {
  struct Case {
    const char* name;
    bool sorted;
    bool enabledOnly;
    QString query;
    bool canReorder;
  };
  for (const Case& c : std::vector<Case>{
           {"plain", false, false, "", true},
           {"sorted", true, false, "", false},
           {"enabled only", false, true, "", false},
           {"query", false, false, "x", false},
           {"blank query", false, false, "   ", true},
       }) {
    ModelFixture f;
    f.parts.store.setProvidersSortedAlphabetically(c.sorted);
    f.parts.store.setProvidersEnabledOnly(c.enabledOnly);
    f.model.setQuery(c.query);
    EXPECT_EQ(f.model.canReorderProviders(), c.canReorder) << c.name;
    const QModelIndex first = f.model.index(f.model.checksHeaderRow() + 1);
    EXPECT_EQ(first.data(SettingsSidebarModel::MovableRole).toBool(), c.canReorder) << c.name;
    EXPECT_EQ(f.model.flags(first).testFlag(Qt::ItemIsDragEnabled), c.canReorder) << c.name;
    // A refused move reaches neither the store nor the undo stack.
    EXPECT_EQ(f.model.moveProviderRows({0}, 3), c.canReorder) << c.name;
    EXPECT_EQ(f.parts.store.providerOrderUndo().has_value(), c.canReorder) << c.name;
    EXPECT_EQ(f.stack.count(), c.canReorder ? 1 : 0) << c.name;
  }
}

TEST(SettingsSidebarModel, ACountChangeRedrawsThatRowAlone) {
  ModelFixture f;
  QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
  QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
  f.parts.scan.setCount("disk", 4);
  ASSERT_EQ(changed.count(), 1);
  const int disk = f.model.rowOf(QStringLiteral("settings-provider-disk"));
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), disk);
  EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), disk);
  EXPECT_EQ(f.model.index(disk).data(SettingsSidebarModel::TrailingTextRole), "4");
  EXPECT_EQ(f.model.index(disk).data(Qt::AccessibleTextRole), "Disk and device \u2014 Detected");

  // A publish that changes no count redraws nothing.
  changed.clear();
  emit f.parts.scan.countsChanged();
  EXPECT_EQ(changed.count(), 0);

  f.parts.scan.setScanning(true);
  EXPECT_EQ(changed.count(), 8);
  EXPECT_EQ(resets.count(), 0);
}

TEST(SettingsSidebarModel, DropOntoItsOwnPlaceOrFromAStaleListChangesNothing) {
  ModelFixture f;
  for (const int to : {2, 3}) {
    EXPECT_FALSE(f.model.moveProviderRows({2}, to)) << to;
  }
  // The list the drag began with no longer matches the stored order.
  const QStringList shownAtDragStart = f.model.shownProviderIds();
  QStringList reordered = kDefault;
  reordered.move(0, 7);
  ASSERT_TRUE(f.parts.store.setOrder(reordered));
  EXPECT_FALSE(f.model.moveProviderRows(shownAtDragStart, {0}, 3));
  EXPECT_EQ(f.parts.store.order(), reordered);
  EXPECT_FALSE(f.parts.store.providerOrderUndo());
  EXPECT_EQ(f.stack.count(), 0);
}

TEST(SettingsSidebarModel, TwoMovesThenBannerUndoThenTwoWindowUndos) {
  ModelFixture f;
  const QStringList first{"privacy", "extensions", "profiles",    "certificates",
                          "disk",    "agents",     "preferences", "history"};
  const QStringList second{"history",      "privacy", "extensions", "profiles",
                           "certificates", "disk",    "agents",     "preferences"};
  ASSERT_TRUE(f.model.moveProviderRows({0}, 3));
  EXPECT_EQ(f.model.shownProviderIds(), first);
  const QUuid firstSnapshot = f.parts.store.providerOrderUndo()->id;
  ASSERT_TRUE(f.model.moveProviderRows({7}, 0));
  EXPECT_EQ(f.model.shownProviderIds(), second);
  EXPECT_NE(f.parts.store.providerOrderUndo()->id, firstSnapshot);
  EXPECT_EQ(f.stack.undoText(), "Change Check Order");

  EXPECT_TRUE(f.parts.store.undoOrderChange());  // the banner's Undo
  EXPECT_EQ(f.parts.store.order(), first);
  EXPECT_FALSE(f.parts.store.providerOrderUndo());

  f.stack.undo();  // sets the order the second move captured: no visible change
  EXPECT_EQ(f.parts.store.order(), first);
  f.stack.undo();
  EXPECT_EQ(f.parts.store.order(), kDefault);
  EXPECT_EQ(f.model.shownProviderIds(), kDefault);
  EXPECT_FALSE(f.stack.canUndo());
  EXPECT_FALSE(f.stack.canRedo());
}

TEST(SettingsSidebarModel, RestoringDefaultsCanBeUndoneAndIsOnlyOfferedOffTheDefault) {
  ModelFixture f;
  EXPECT_FALSE(f.model.canRestore());
  EXPECT_FALSE(f.model.restoreDefaultProviderOrder());
  EXPECT_FALSE(f.parts.store.providerOrderUndo());

  ASSERT_TRUE(f.model.moveProviderRows({1, 3}, 8));
  const QStringList custom = f.parts.store.order();
  f.parts.store.undoOrderChange();
  ASSERT_TRUE(f.parts.store.setOrder(custom));
  EXPECT_TRUE(f.model.canRestore());

  f.parts.store.setProvidersSortedAlphabetically(true);
  EXPECT_TRUE(f.model.restoreDefaultProviderOrder());
  EXPECT_EQ(f.parts.store.order(), kDefault);
  EXPECT_FALSE(f.model.canRestore());
  EXPECT_TRUE(f.parts.store.providersSortedAlphabetically());
  ASSERT_TRUE(f.parts.store.providerOrderUndo());
  EXPECT_TRUE(f.parts.store.undoOrderChange());
  EXPECT_EQ(f.parts.store.order(), custom);
}

TEST(SettingsSidebarModel, TheSortSwitchLeavesOrderAndSnapshotAlone) {
  ModelFixture f;
  ASSERT_TRUE(f.model.moveProviderRows({0}, 8));
  const QStringList order = f.parts.store.order();
  const auto snapshot = f.parts.store.providerOrderUndo();
  f.parts.store.setProvidersSortedAlphabetically(true);
  EXPECT_EQ(f.parts.store.order(), order);
  EXPECT_EQ(f.parts.store.providerOrderUndo(), snapshot);
  EXPECT_EQ(f.model.shownProviderIds().first(), "agents");  // "Agents" sorts first in English
  f.parts.store.setProvidersSortedAlphabetically(false);
  EXPECT_EQ(f.model.shownProviderIds(), order);
}

TEST(SettingsSidebarModel, RowsTagTheirPaneAndOnlyPaneAndCheckRowsSelect) {
  ModelFixture f;
  f.model.setQuery("zzz");
  f.model.setQuery("");
  for (int row = 0; row < f.model.rowCount(); ++row) {
    const QModelIndex index = f.model.index(row);
    const auto pane = f.model.tag(index);
    EXPECT_EQ(pane.has_value(), f.model.flags(index).testFlag(Qt::ItemIsSelectable)) << row;
    if (pane) {
      EXPECT_EQ(f.model.rowOf(*pane), row);
      EXPECT_EQ(index.data(SettingsSidebarModel::TagRole).toString(), pane->storedValue());
    }
  }
  EXPECT_EQ(f.model.rowOf(SettingsPane::provider("disk")),
            f.model.rowOf(QStringLiteral("settings-provider-disk")));
  f.model.setQuery("general");
  EXPECT_EQ(f.model.rowOf(SettingsPane::provider("disk")), -1);
}

}  // namespace
}  // namespace zorvan::settings
