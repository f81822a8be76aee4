/*
 * Drives MainPanelView end to end over a FakeMainPanelModel. Each Panel owns a temporary folder
 * for an AppLogger, the model, a host window and the view, and routes every interaction through
 * settle(), so widgets the view replaced are deleted before anything is asserted. Tests tap named
 * buttons, send keys and accessibility actions, change the model's snapshot, deep scan, scanning,
 * failure and provider settings, and then read back selection, shown widgets, accessible texts and
 * the "panel.tab" events written to events.log. TearDown restores English and the light palette,
 * since both are process-wide.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/panel/InspectionListView.h"
#include "app/panel/InspectionRowDelegate.h"
#include "app/panel/MainPanelView.h"
#include "app/panel/ManagementOverviewView.h"
#include "app/panel/SwitchButton.h"
#include "app/panel/tests/FakeMainPanelModel.h"
#include "app/panel/tests/OverviewFixtures.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"
#include "app/panel/tests/widgets/AccessibilityWalk.h"
#include "app/shell/managers/AppearancePalettes.h"
#include "app/shell/managers/LocalizationManager.h"

namespace zorvan::panel {
namespace {

using contracts::AppLanguage;
using testing::finding;
using testing::grant;
using testing::probe;

// Many profiles, a few preferences, privacy grants that match and differ, and the rest of an
// enrolled Mac.
auditcore::Snapshot busyMac() {
  // Starts from the enrolled probes and adds enough data to fill every tab.
  std::vector<auditcore::Probe> probes = testing::enrolledMac().probes();
  std::vector<auditcore::Finding> profiles;
  // Forty profiles make the policies list tall enough to scroll past 400 pixels.
  for (int i = 0; i < 40; ++i) {
    profiles.push_back(finding("p" + std::to_string(i), "profiles", "profile",
                               "Profile " + std::to_string(100 + i), "installed"));
  }
  probes.push_back(
      probe("profiles", "ok", profiles, std::map<std::string, std::int64_t>{{"scope_device", 1}}));
  probes.push_back(probe("preferences", "ok",
                         {finding("f1", "preferences", "managedPreference", "com.apple.dock")}));
  // Two local Camera grants: app a allowed, app b denied.
  probes.push_back(probe("systemTCC", "ok",
                         {grant("l1", "user", "a", "allow", "s1", "Camera"),
                          grant("l2", "user", "b", "deny", "s2", "Camera")}));
  // Replaces the probe at index 6 with managed grants allowing both apps, so a/s1 matches the
  // local grant and b/s2 differs; that single difference is the one conflict counted later.
  probes[6] = probe("overrides", "ok",
                    {grant("m1", "permission", "a", "allow", "s1", "Camera"),
                     grant("m2", "permission", "b", "allow", "s2", "Camera")});
  return auditcore::Snapshot(std::move(probes), testing::kOverviewTime, "1");
}

struct Panel {
  QTemporaryDir folder;
  // Logs go to the temporary folder, the clock always reads 1, and the third callback discards
  // what it gets.
  contracts::AppLogger logger{folder.path().toStdString(), [] { return std::int64_t{1}; },
                              [](std::string_view) {}};
  testing::FakeMainPanelModel model;
  QWidget window;
  std::unique_ptr<MainPanelView> view;

  explicit Panel(auditcore::Snapshot snapshot = busyMac(), PanelTab initial = PanelTab::overview) {
    model.setSnapshot(std::move(snapshot));
    // No explainer and callbacks that do nothing: these tests never reach an explanation.
    DetailServices detail{nullptr, [](std::string_view) {}, [](const QUrl&) {}, {}};
    view = std::make_unique<MainPanelView>(
        model, initial, MainPanelView::Services{logger, std::move(detail), "en_US", "UTC"},
        &window);
    // The host window takes the view's size, so grabs of the window show just the panel.
    window.resize(view->size());
    window.show();
    settle();
  }

  static void settle() {
    QApplication::processEvents();
    // processEvents alone does not run deleteLater() deletions, so they are sent explicitly, and a
    // second pass handles whatever the deletions posted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  template <typename T = QWidget>
  T* find(const QString& name) const {
    return view->findChild<T*>(name);
  }

  void tap(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    // ASSERT in a helper only returns from tap(); the test itself goes on.
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
    settle();
  }

  // Flushes first so the file holds every event; each line is one JSON object, and only panel.tab
  // events contribute their section.
  std::vector<std::int64_t> tabSections() {
    logger.flush();
    std::vector<std::int64_t> sections;
    std::ifstream lines(folder.filePath("events.log").toStdString());
    for (std::string line; std::getline(lines, line);) {
      const auto event = nlohmann::json::parse(line);
      if (event["code"] == "panel.tab") sections.push_back(event["metrics"]["section"]);
    }
    return sections;
  }

  QStringList tabNames() const {
    QStringList names;
    for (PanelTab tab : view->tabs()) names.append(tabObjectName(tab));
    return names;
  }

  // Shows the window and waits until it is active (keyboard focus needs that).
  bool showActive() {
    // Keyboard focus and shortcuts need the active window, so this waits for activation.
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
  }

  // The rows of the shown list that are cards, in order.
  std::vector<int> cardRows() const {
    std::vector<int> rows;
    const InspectionListItems& items = view->list()->items();
    for (int row = 0; row < items.rowCount(); ++row) {
      if (items.item(row).kind == ItemKind::card) rows.push_back(row);
    }
    return rows;
  }
  // The row must be a card; other kinds are not checked here.
  std::string cardId(int row) const { return view->list()->items().item(row).row->id; }

  // Opens the first card of the shown list.
  void openFirstCard() {
    InspectionListView* list = view->list();
    for (int row = 0; row < list->items().rowCount(); ++row) {
      if (list->items().item(row).kind == ItemKind::card) {
        // Selecting a card's row is what opens it.
        list->rowsView()->selectionModel()->select(list->items().index(row),
                                                   QItemSelectionModel::ClearAndSelect);
        settle();
        return;
      }
    }
    // Reached only when the list holds no card at all.
    FAIL() << "no card";
  }
};

class MainPanelViewTest : public ::testing::Test {
 protected:
  void TearDown() override {
    shell::LocalizationManager::shared().setLanguage(AppLanguage::english);
    QApplication::setPalette(shell::lightPalette());
  }
};

TEST_F(MainPanelViewTest, TabsFollowTheStoreAndSelectTheirButton) {
  Panel panel;
  EXPECT_EQ(panel.view->size(), QSize(360, 530));
  EXPECT_EQ(panel.tabNames(), (QStringList{"tab-overview", "tab-policies", "tab-access",
                                           "tab-activity", "tab-security", "tab-history"}));
  auto* overview = panel.find<QAbstractButton>("tab-overview");
  EXPECT_TRUE(overview->isChecked());
  EXPECT_EQ(overview->accessibleName(), "Overview");
  // With six tabs, the buttons are 42 pixels high in a 52-pixel bar.
  EXPECT_EQ(overview->height(), 42);
  EXPECT_EQ(panel.find("panel-tabs")->height(), 52);
  ASSERT_NE(panel.view->overview(), nullptr);

  panel.tap("tab-security");
  EXPECT_TRUE(panel.find<QAbstractButton>("tab-security")->isChecked());
  EXPECT_FALSE(panel.find<QAbstractButton>("tab-overview")->isChecked());
  ASSERT_NE(panel.view->list(), nullptr);
  // The security tab lists the certificate and disk categories.
  EXPECT_EQ(panel.view->list()->list().categories(), (QStringList{"certificates", "disk"}));

  // Three tabs or fewer: the wide bar.
  panel.model.providerSettings().setHidden(
      {"profiles", "preferences", "privacy", "agents", "extensions", "history"});
  panel.settle();
  EXPECT_EQ(panel.tabNames(), (QStringList{"tab-overview", "tab-security"}));
  EXPECT_EQ(panel.find("panel-tabs")->height(), 36);
  EXPECT_EQ(panel.find<QAbstractButton>("tab-security")->height(), 28);
  EXPECT_TRUE(panel.find<QAbstractButton>("tab-security")->isChecked());
}

TEST_F(MainPanelViewTest, ASecondTapResetsTheListAndLogsAgain) {
  Panel panel;
  panel.tap("tab-policies");
  InspectionListView* first = panel.view->list();
  auto* search = first->findChild<QLineEdit*>("filter-results");
  QTest::keyClicks(search, "Profile 10");
  panel.settle();
  EXPECT_EQ(first->list().query(), "Profile 10");
  // The second action of the type menu picks the profiles type.
  first->findChild<QMenu*>()->actions().at(1)->trigger();  // the "profiles" type
  panel.settle();
  EXPECT_EQ(first->list().selected(), "profiles");
  panel.openFirstCard();
  ASSERT_NE(first->detail(), nullptr);
  // While a detail is open, the inspection column is hidden.
  EXPECT_FALSE(first->findChild<QWidget*>("inspection-column")->isVisible());

  // Tapping the selected tab again builds a new list: query, type and open detail are all reset.
  panel.tap("tab-policies");
  InspectionListView* second = panel.view->list();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->list().query(), "");
  EXPECT_EQ(second->list().selected(), std::nullopt);
  EXPECT_EQ(second->detail(), nullptr);
  EXPECT_TRUE(panel.find<QAbstractButton>("tab-policies")->isChecked());
  EXPECT_EQ(panel.view->state().revision(), 2);
  // Each tap logs section 1, the index of policies in the tab order overview, policies, access,
  // activity, security, history.
  EXPECT_EQ(panel.tabSections(), (std::vector<std::int64_t>{1, 1}));
}

TEST_F(MainPanelViewTest, OverviewOpensTabsAndHidingTheOpenTabFallsBack) {
  Panel panel;
  // The privacy count tile opens the access tab filtered to the privacy category.
  panel.tap("overview-count-privacy");
  EXPECT_EQ(panel.view->selected(), PanelTab::access);
  ASSERT_NE(panel.view->list(), nullptr);
  EXPECT_EQ(panel.view->list()->list().categories(), QStringList{"privacy"});

  // Disabling privacy removes the open access tab, so the view falls back to the overview.
  panel.model.providerSettings().setEnabled("privacy", false);
  panel.settle();
  EXPECT_EQ(panel.view->selected(), PanelTab::overview);
  EXPECT_TRUE(panel.find<QAbstractButton>("tab-overview")->isChecked());
  ASSERT_NE(panel.view->overview(), nullptr);
  EXPECT_EQ(panel.find("overview-count-privacy"), nullptr);
  EXPECT_EQ(panel.view->state().revision(), 1);

  panel.tap("overview-seeAll");
  EXPECT_EQ(panel.view->selected(), PanelTab::security);
  EXPECT_EQ(panel.view->list()->list().selected(), std::nullopt);
  panel.tap("tab-overview");
  panel.tap("overview-state-FileVault");
  EXPECT_EQ(panel.view->list()->list().selected(), "disk");
  // Access is 2, seeAll opens security at 4, the overview tap is 0, and the FileVault state opens
  // security at 4 again with disk selected.
  EXPECT_EQ(panel.tabSections(), (std::vector<std::int64_t>{2, 4, 0, 4}));
}

TEST_F(MainPanelViewTest, TypeClearReturnsToTheTopAndBackKeepsScrollAndSearch) {
  Panel panel;
  panel.tap("tab-policies");
  InspectionListView* list = panel.view->list();
  QScrollBar* scroll = list->rowsView()->verticalScrollBar();
  // The forty profiles make the list scrollable even though its bar is not shown.
  ASSERT_GT(scroll->maximum(), 400);
  EXPECT_FALSE(list->rowsView()->verticalScrollBar()->isVisible());

  list->findChild<QMenu*>()->actions().at(1)->trigger();
  panel.settle();
  auto* clear = list->findChild<QToolButton*>("filter-type-clear");
  ASSERT_TRUE(clear->isVisible());
  EXPECT_EQ(list->findChild<QToolButton*>("filter-groups")->text(), "Profiles");
  scroll->setValue(300);
  // Clearing the type filter returns the list to the top.
  clear->click();
  panel.settle();
  EXPECT_EQ(scroll->value(), 0);
  EXPECT_FALSE(clear->isVisible());

  auto* search = list->findChild<QLineEdit*>("filter-results");
  QTest::keyClicks(search, "Profile");
  panel.settle();
  EXPECT_TRUE(list->findChild<QToolButton*>("filter-clear")->isVisible());
  scroll->setValue(250);
  const int position = scroll->value();
  ASSERT_GT(position, 0);
  // Opening a card by its row: the selection opens it, the search loses focus.
  search->setFocus();
  // The point (40, 30) falls in the first row visible at this scroll position.
  const QModelIndex row = list->rowsView()->indexAt(QPoint(40, 30));
  list->rowsView()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
  panel.settle();
  ASSERT_NE(list->detail(), nullptr);
  // Opening a card takes focus away from the search field.
  EXPECT_FALSE(search->hasFocus());
  list->detail()->findChild<QAbstractButton*>("detail-back")->click();
  panel.settle();
  EXPECT_EQ(list->detail(), nullptr);
  // Going back restores both the scroll position and the search text.
  EXPECT_EQ(scroll->value(), position);
  EXPECT_EQ(search->text(), "Profile");
}

TEST_F(MainPanelViewTest, ArrowKeysMoveTheCurrentCardAndEnterOrSpaceOpensIt) {
  Panel panel;
  ASSERT_TRUE(panel.showActive());
  panel.tap("tab-policies");
  InspectionListView* list = panel.view->list();
  QListView* rows = list->rowsView();
  const std::vector<int> cards = panel.cardRows();
  ASSERT_GE(cards.size(), 4u);
  QScrollBar* scroll = rows->verticalScrollBar();

  // The keyboard starts on the first card and steps over the section header.
  rows->setFocus();
  // Focusing the list makes the first card current, stepping over the section header before it.
  EXPECT_EQ(rows->currentIndex().row(), cards[0]);
  QTest::keyClick(rows, Qt::Key_Down);
  QTest::keyClick(rows, Qt::Key_Down);
  panel.settle();
  EXPECT_EQ(list->detail(), nullptr);
  // Two Downs reach the third card without selecting or opening anything.
  EXPECT_EQ(rows->currentIndex().row(), cards[2]);
  EXPECT_TRUE(rows->selectionModel()->selectedIndexes().isEmpty());
  QTest::keyClick(rows, Qt::Key_Return);
  panel.settle();
  ASSERT_NE(list->detail(), nullptr);
  EXPECT_EQ(list->detail()->row().id, panel.cardId(cards[2]));
  // Opening moves focus into the detail page.
  EXPECT_TRUE(list->detail()->isAncestorOf(QApplication::focusWidget()));

  // Ctrl+[ on the page returns with that card current and the list in the same place.
  const int position = scroll->value();
  // Sent to the focused widget inside the detail, as a user's key press would be.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_BracketLeft, Qt::ControlModifier);
  panel.settle();
  EXPECT_EQ(list->detail(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), rows);
  EXPECT_EQ(rows->currentIndex().row(), cards[2]);
  EXPECT_EQ(scroll->value(), position);

  // A new snapshot keeps the current card; Up then Space opens the one above.
  panel.model.setSnapshot(busyMac());
  panel.settle();
  EXPECT_EQ(rows->currentIndex().row(), cards[2]);
  QTest::keyClick(rows, Qt::Key_Up);
  // Up moves to the card above and Space opens it, as Return did.
  QTest::keyClick(rows, Qt::Key_Space);
  panel.settle();
  ASSERT_NE(list->detail(), nullptr);
  EXPECT_EQ(list->detail()->row().id, panel.cardId(cards[1]));
}

TEST_F(MainPanelViewTest, AssistiveTechnologyOpensACardAsAClickDoes) {
  // Both ways a screen reader can open a card: the cell's first accessible action, or selecting
  // its row through the table interface.
  for (const bool byAction : {true, false}) {
    SCOPED_TRACE(byAction ? "the card's action" : "the list's selection");
    Panel panel;
    panel.tap("tab-policies");
    InspectionListView* list = panel.view->list();
    const int card = panel.cardRows().at(1);
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list->rowsView());
    ASSERT_NE(rows, nullptr);
    QAccessibleTableInterface* table = rows->tableInterface();
    ASSERT_NE(table, nullptr);
    if (byAction) {
      QAccessibleInterface* cell = table->cellAt(card, 0);
      ASSERT_NE(cell, nullptr);
      QAccessibleActionInterface* actions = cell->actionInterface();
      ASSERT_NE(actions, nullptr);
      ASSERT_FALSE(actions->actionNames().isEmpty());
      actions->doAction(actions->actionNames().first());
    } else {
      EXPECT_TRUE(table->selectRow(card));
    }
    panel.settle();
    ASSERT_NE(list->detail(), nullptr);
    EXPECT_EQ(list->detail()->row().id, panel.cardId(card));
    // Either way, the list ends with no selection left.
    EXPECT_TRUE(list->rowsView()->selectionModel()->selectedIndexes().isEmpty());
  }
}

TEST_F(MainPanelViewTest, ACutNameShowsWholeAsToolTipAndARowSpeaksItsState) {
  const std::string name =
      "Corporate Wi-Fi <b>and</b> VPN profile with a name far too long for one row of the panel";
  std::vector<auditcore::Probe> probes = testing::enrolledMac().probes();
  probes.push_back(
      probe("profiles", "ok", {finding("long", "profiles", "profile", name, "installed")}));
  Panel panel(auditcore::Snapshot(std::move(probes), testing::kOverviewTime, "1"));
  panel.tap("tab-policies");
  InspectionListView* list = panel.view->list();
  QListView* rows = list->rowsView();
  int row = -1;
  for (int card : panel.cardRows()) {
    if (panel.cardId(card) == "long") row = card;
  }
  ASSERT_GE(row, 0);
  const QModelIndex index = list->items().index(row);
  rows->scrollTo(index);
  panel.settle();

  // Over the title, the whole title, as written.
  const QRect rect = rows->visualRect(index);
  // Lays the card out in the delegate's inner rect, as the row paints it, to find where the title
  // sits.
  const InspectionCardLayout parts = InspectionCardPainter::layout(
      list->items().item(row).card, QRectF(InspectionRowDelegate::innerRect(rect, false)),
      CardVariant::list);
  // The row cuts the name.
  ASSERT_EQ(parts.titleLines.lines.size(), 1);
  ASSERT_NE(parts.titleLines.lines.first(), QString::fromStdString(name));
  const QPoint over = parts.title.center().toPoint();
  // A synthetic tooltip request at the title's centre on the viewport, where the list handles
  // tooltips.
  QHelpEvent help(QEvent::ToolTip, over, rows->viewport()->mapToGlobal(over));
  QApplication::sendEvent(rows->viewport(), &help);
  ASSERT_TRUE(QToolTip::isVisible());
  // The tooltip shows the whole name, markup included, as written.
  EXPECT_EQ(testing::shownToolTip(QToolTip::text()), QString::fromStdString(name));
  QToolTip::hideText();

  // A screen reader hears the row's title, subtitle and state.
  QAccessibleInterface* cell =
      QAccessible::queryAccessibleInterface(rows)->tableInterface()->cellAt(row, 0);
  ASSERT_NE(cell, nullptr);
  const QString spoken = cell->text(QAccessible::Name);
  // The spoken name must begin with the full title and end with the state label.
  EXPECT_TRUE(spoken.startsWith(QString::fromStdString(name))) << spoken.toStdString();
  EXPECT_TRUE(spoken.endsWith(list->items().item(row).card.stateLabel)) << spoken.toStdString();
  EXPECT_FALSE(list->items().item(row).card.stateLabel.isEmpty());
}

TEST_F(MainPanelViewTest, PrivacyChipsFitTheWidthAndConflictsNeedADifference) {
  Panel panel;
  panel.tap("tab-access");
  InspectionListView* list = panel.view->list();
  auto* deep = list->findChild<SwitchButton*>("deep-scanning");
  ASSERT_NE(deep, nullptr);
  EXPECT_FALSE(deep->isChecked());
  EXPECT_FALSE(list->findChild<QWidget*>("comparison-words")->isVisible());
  EXPECT_FALSE(list->findChild<QWidget*>("comparison-symbols")->isVisible());
  deep->click();
  panel.settle();
  // The switch asks the model to turn deep scanning on.
  EXPECT_EQ(panel.model.calls.back(), "deep on");
  auto* words = list->findChild<QWidget*>("comparison-words");
  auto* symbols = list->findChild<QWidget*>("comparison-symbols");
  EXPECT_TRUE(words->isVisible());
  EXPECT_FALSE(symbols->isVisible());
  auto* compare = words->findChild<QAbstractButton*>("comparison-compare");
  auto* conflicts = words->findChild<QAbstractButton*>("comparison-conflicts");
  ASSERT_TRUE(compare && conflicts);
  EXPECT_TRUE(conflicts->isVisible());
  // The count is 1 because busyMac has one differing grant, b/s2, allowed as managed and denied
  // locally.
  EXPECT_EQ(conflicts->accessibleName(), QString::fromStdString(contracts::AuditStrings::text(
                                             "conflicts", AppLanguage::english)) +
                                             " 1");
  conflicts->click();
  panel.settle();
  EXPECT_EQ(list->list().comparison(), "conflicts");
  EXPECT_TRUE(conflicts->isChecked());

  // A narrow list shows the symbols rather than cutting the words.
  panel.view->setFixedWidth(230);
  panel.settle();
  EXPECT_FALSE(words->isVisible());
  EXPECT_TRUE(symbols->isVisible());

  // Nothing differs: no conflicts chip.
  Panel same(auditcore::Snapshot(
      {probe("overrides", "ok", {grant("m1", "permission", "a", "allow", "s1", "Camera")}),
       probe("systemTCC", "ok", {grant("l1", "user", "a", "allow", "s1", "Camera")})},
      testing::kOverviewTime, "1"));
  // Deep scanning is on before the tab opens.
  same.model.publishDeep(true);
  same.tap("tab-access");
  auto* sameWords = same.view->list()->findChild<QWidget*>("comparison-words");
  EXPECT_TRUE(sameWords->findChild<QAbstractButton*>("comparison-compare")->isVisible());
  // Identical managed and local grants leave no difference, so no conflicts chip.
  EXPECT_FALSE(sameWords->findChild<QAbstractButton*>("comparison-conflicts")->isVisible());
}

TEST_F(MainPanelViewTest, FullDiskAccessLinkOnlyWhereTheSystemHasThePane) {
  // Both privacy databases denied, so the page reports missing coverage.
  const auditcore::Snapshot denied({probe("overrides", "ok", {}), probe("systemTCC", "denied", {}),
                                    probe("userTCC", "denied", {})},
                                   testing::kOverviewTime, "1");
  for (const bool available : {false, true}) {
    SCOPED_TRACE(available);
    Panel panel(denied);
    panel.model.fullDiskAccess = available;
    panel.model.publishDeep(true);
    panel.tap("tab-access");
    auto* link = panel.view->list()->findChild<QAbstractButton*>("coverage-openFDA");
    // The link exists only when the model reports the Full Disk Access pane.
    ASSERT_EQ(link != nullptr, available);
    if (link == nullptr) continue;
    EXPECT_EQ(link->accessibleName(), QString::fromStdString(contracts::AuditStrings::text(
                                          "openFDA", AppLanguage::english)));
    link->click();
    EXPECT_EQ(panel.model.calls.back(), "fda");
  }
}

TEST_F(MainPanelViewTest, FooterFollowsTheScanStateAndCallsTheModel) {
  Panel panel(testing::personalMac());
  EXPECT_FALSE(panel.find("export-diagnostics")->isVisible());
  auto* scan = panel.find<QAbstractButton>("scan");
  EXPECT_TRUE(scan->isVisible());
  // Formatted with either a plain space or a narrow no-break space before PM, depending on the
  // locale data.
  EXPECT_TRUE(scan->toolTip().contains("12:00:00 PM") ||
              scan->toolTip().contains(QString::fromUtf8("12:00:00\u202FPM")))
      << scan->toolTip().toStdString();
  panel.tap("scan");
  panel.tap("settings");
  panel.model.setFailure(true);
  panel.settle();
  ASSERT_TRUE(panel.find("export-diagnostics")->isVisible());
  EXPECT_EQ(panel.find("export-diagnostics")->accessibleName(),
            QStringLiteral("Export Diagnostics\u2026"));
  panel.tap("export-diagnostics");
  panel.model.setScanning(true);
  panel.settle();
  EXPECT_FALSE(scan->isVisible());
  EXPECT_TRUE(panel.find("scan-progress")->isVisible());
  EXPECT_TRUE(panel.find("overview-progress")->isVisible());
  // One manual scan, then settings, then diagnostics, in that order.
  EXPECT_EQ(panel.model.calls,
            (std::vector<std::string>{"scan 0 manual", "settings", "diagnostics"}));
}

TEST_F(MainPanelViewTest, OverviewStatesAndTileHover) {
  // An empty snapshot is the overview awaiting its first result.
  Panel awaiting(auditcore::Snapshot{});
  EXPECT_EQ(awaiting.find<QLabel>("overview-enrollment")->text(), "Scanning\u2026");
  EXPECT_EQ(awaiting.find("overview-enrollment-icon"), nullptr);
  EXPECT_EQ(awaiting.find("overview-scan"), nullptr);
  EXPECT_EQ(awaiting.find("overview-state-FileVault")->accessibleName(),
            QStringLiteral("FileVault \u2014"));
  awaiting.model.setFailure(true);
  awaiting.settle();
  ASSERT_NE(awaiting.find("overview-scan"), nullptr);
  awaiting.tap("overview-scan");
  EXPECT_EQ(awaiting.model.calls.back(), "scan 0 manual");

  Panel enrolled(testing::enrolledMac());
  auto* organization = enrolled.find<QLabel>("overview-organization");
  ASSERT_NE(organization, nullptr);
  EXPECT_EQ(organization->textFormat(), Qt::PlainText);
  EXPECT_EQ(organization->text(), "Acme & <Co>");
  EXPECT_NE(enrolled.find("overview-enrollment-icon"), nullptr);

  ManagementOverviewView* overview = enrolled.view->overview();
  QWidget* profiles = enrolled.find("overview-count-profiles");
  QWidget* privacy = enrolled.find("overview-count-privacy");
  // Enter both tiles, then leave only profiles: privacy must stay hovered.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(profiles, &enter);
  QApplication::sendEvent(privacy, &enter);
  QApplication::sendEvent(profiles, &leave);
  EXPECT_EQ(overview->hover().hovered(), "privacy");
  // A redraw keeps the hovered tile.
  enrolled.model.setScanning(true);
  enrolled.settle();
  // The redraw from scanning must keep the hovered tile.
  EXPECT_EQ(enrolled.view->overview()->hover().hovered(), "privacy");
}

TEST_F(MainPanelViewTest, AScanUpdatesTheOverviewInPlaceAndTheFocusStays) {
  Panel panel(testing::enrolledMac());
  ASSERT_TRUE(panel.showActive());
  // QPointer turns null if the widget is deleted, which tells an in-place update from a rebuild.
  const QPointer<QWidget> seeAll = panel.find("overview-seeAll");
  ASSERT_TRUE(seeAll);
  seeAll->setFocus();
  const QString profiles = panel.find("overview-count-profiles")->accessibleName();

  panel.model.setScanning(true);
  panel.settle();
  EXPECT_TRUE(panel.find("overview-progress")->isVisible());
  // The scan ends with other numbers: the same widgets show them.
  panel.model.setSnapshot(busyMac());
  panel.model.setScanning(false);
  panel.settle();
  ASSERT_TRUE(seeAll);
  // The focus stays on the same widget because the update reuses it.
  EXPECT_EQ(QApplication::focusWidget(), seeAll.data());
  EXPECT_FALSE(panel.find("overview-progress")->isVisible());
  EXPECT_NE(panel.find("overview-count-profiles")->accessibleName(), profiles);

  // Without the disk and certificate checks there is no "seeAll": the page is built anew.
  panel.model.providerSettings().setEnabled(QStringLiteral("disk"), false);
  panel.model.providerSettings().setEnabled(QStringLiteral("certificates"), false);
  panel.settle();
  // Null now: disabling both checks rebuilt the page.
  EXPECT_FALSE(seeAll);
  EXPECT_EQ(panel.find("overview-seeAll"), nullptr);
  EXPECT_NE(panel.find("overview-state-activeExtensions"), nullptr);
}

TEST_F(MainPanelViewTest, JapaneseRelabelsEverythingAtOnce) {
  Panel panel;
  panel.tap("tab-policies");
  shell::LocalizationManager::shared().setLanguage(AppLanguage::japanese);
  panel.settle();
  const auto japanese = [](std::string_view key) {
    return QString::fromStdString(contracts::AuditStrings::text(key, AppLanguage::japanese));
  };
  EXPECT_EQ(panel.find<QAbstractButton>("tab-overview")->accessibleName(), japanese("tabOverview"));
  EXPECT_EQ(
      panel.find<QAbstractButton>("tab-policies")->toolTip().contains(japanese("tabPolicies")),
      true);
  EXPECT_EQ(panel.find<QAbstractButton>("scan")->accessibleName(), japanese("scan"));
  EXPECT_EQ(panel.find<QLabel>("localOnly")->text(), japanese("localOnly"));
  EXPECT_EQ(panel.view->list()->findChild<QLineEdit*>("filter-results")->placeholderText(),
            japanese("search"));
  EXPECT_EQ(panel.view->list()->findChild<QToolButton*>("filter-groups")->accessibleName(),
            japanese("filterByType"));
  // The view's locale follows the interface language.
  EXPECT_EQ(panel.view->locale().language(), QLocale::Japanese);
  panel.tap("tab-overview");
  EXPECT_EQ(panel.find<QLabel>("overview-enrollment")->text(), japanese("managedTitle"));
}

TEST_F(MainPanelViewTest, EveryVisibleControlIsNamedOnEveryTabAndToolTipsArePlainDescriptions) {
  Panel panel;
  // Deep scanning and the failure state are on so their chips and the export button are part of
  // every walk.
  panel.model.publishDeep(true);
  panel.model.setFailure(true);
  for (PanelTab tab : kPanelTabs) {
    SCOPED_TRACE(tabObjectName(tab).toStdString());
    panel.tap(tabObjectName(tab));
    EXPECT_EQ(testing::unnamedControls(panel.view.get()), QStringList());
    EXPECT_EQ(testing::checkablesWithoutToggled(panel.view.get()), QStringList());
    EXPECT_EQ(testing::toolTipsWithoutPlainDescription(panel.view.get()), QStringList());
  }
  // The tab a screen reader used to hear as "<p>Overview</p>".
  QAccessibleInterface* overview =
      QAccessible::queryAccessibleInterface(panel.find("tab-overview"));
  ASSERT_NE(overview, nullptr);
  // The description is the plain word, with no paragraph markup.
  EXPECT_EQ(overview->text(QAccessible::Description), "Overview");
}

// Every tab in English light and dark and in Japanese; access with deep scanning and its chips;
// the overview awaiting its first result and in the unknown state.
TEST_F(MainPanelViewTest, Screenshots) {
  struct Look {
    const char* name;
    AppLanguage language;
    QPalette palette;
  };
  // Four looks: each language in light and dark.
  const std::vector<Look> looks = {{"en-light", AppLanguage::english, shell::lightPalette()},
                                   {"en-dark", AppLanguage::english, shell::darkPalette()},
                                   {"ja-light", AppLanguage::japanese, shell::lightPalette()},
                                   {"ja-dark", AppLanguage::japanese, shell::darkPalette()}};
  for (const Look& look : looks) {
    shell::LocalizationManager::shared().setLanguage(look.language);
    QApplication::setPalette(look.palette);
    Panel panel;
    panel.window.setAutoFillBackground(true);
    panel.model.publishDeep(true);
    for (PanelTab tab : kPanelTabs) {
      panel.tap(tabObjectName(tab));
      // The tab's raw name goes into the file name.
      const std::string_view raw = rawValue(tab);
      ASSERT_TRUE(panel.window.grab().save(
          testing::artifactPath(QStringLiteral("main-panel-%1-%2.png")
                                    .arg(QString::fromLatin1(raw.data(), qsizetype(raw.size())),
                                         QString::fromLatin1(look.name)))));
    }
    // The keyboard on the second card of a list.
    ASSERT_TRUE(panel.showActive());
    panel.tap("tab-policies");
    panel.view->list()->rowsView()->setFocus();
    // Down from the first card leaves the second card current for the keyboard image.
    QTest::keyClick(panel.view->list()->rowsView(), Qt::Key_Down);
    ASSERT_TRUE(panel.window.grab().save(
        testing::artifactPath(QStringLiteral("main-panel-policies-keyboard-%1.png")
                                  .arg(QString::fromLatin1(look.name)))));
    for (const auto& [state, snapshot] :
         {std::pair{"awaiting", auditcore::Snapshot{}}, std::pair{"unknown", testing::unknownMac()},
          std::pair{"personal", testing::personalMac()}}) {
      Panel overview(snapshot);
      overview.window.setAutoFillBackground(true);
      // Only the awaiting state is shown while scanning.
      if (std::string_view(state) == "awaiting") overview.model.setScanning(true);
      overview.settle();
      ASSERT_TRUE(overview.window.grab().save(testing::artifactPath(
          QStringLiteral("main-panel-overview-%1-%2.png")
              .arg(QString::fromLatin1(state), QString::fromLatin1(look.name)))));
    }
  }
}

}  // namespace
}  // namespace zorvan::panel
