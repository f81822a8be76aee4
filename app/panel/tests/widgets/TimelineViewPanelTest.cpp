/*
 * Drives TimelineViewPanel against a FakePanelModel whose clock always returns a fixed instant.
 * The Timeline fixture loads four probes and four events, then shows the panel at 360×530. Tests
 * toggle the period and checks buttons, trigger export actions and inspect the visible widgets by
 * object name. Other tests check that the widget count stays small for 20000 changes, that the
 * change at the top of the view keeps its place across updates, that the chosen period contrasts
 * in both palettes and that every control is named. A final test saves screenshots for two
 * languages and two schemes.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QToolButton>
#include <cstdlib>

#include "app/panel/EmptyPanel.h"
#include "app/panel/StyledLabel.h"
#include "app/panel/SummaryCard.h"
#include "app/panel/TimelineViewPanel.h"
#include "app/panel/tests/FakePanelModel.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"
#include "app/panel/tests/widgets/AccessibilityWalk.h"
#include "app/shell/managers/AppearancePalettes.h"
#include "app/shell/managers/LocalizationManager.h"

namespace zorvan::panel {
namespace {

// A fixed "now" in Unix seconds, so event ages and period cutoffs do not depend on the real clock.
constexpr double kNow = 1'750'000'000;

// Builds a change dated daysAgo before kNow: 2.5 days gives kNow − 216000 s. The kind "profile"
// maps to the profiles source and category and any other kind to systemTCC and privacy. The
// reference "ref<id>" is the key that the name table passed to setEvents uses.
auditcore::Change event(std::int64_t id, double daysAgo, std::string action, std::string kind,
                        std::int64_t risk, std::string before, std::string after) {
  auditcore::Change change;
  change.id = id;
  change.time = kNow - daysAgo * 86400;
  change.source = kind == "profile" ? "profiles" : "systemTCC";
  change.category = kind == "profile" ? "profiles" : "privacy";
  change.kind = std::move(kind);
  change.action = std::move(action);
  change.risk = risk;
  change.before = std::move(before);
  change.after = std::move(after);
  change.reference = "ref" + std::to_string(id);
  return change;
}

struct Timeline {
  testing::FakePanelModel model;
  std::unique_ptr<TimelineViewPanel> panel;

  Timeline() {
    // The four probes cover the statuses ok (412 ms), denied, timeout (25000 ms) and off; the
    // colour test expects only denied and timeout in orange.
    auto slow = testing::probe("systemTCC", "timeout");
    slow.ms = 25000;
    auto quick = testing::probe("profiles", "ok");
    quick.ms = 412;
    model.setSnapshot(testing::snapshotOf(
        {quick, testing::probe("userTCC", "denied"), slow, testing::probe("agents", "off")}));
    auditcore::Change camera = event(3, 2.5, "modified", "permission", 1, "allow", "deny");
    camera.service = "Camera";
    // The events are 0.1, 1, 2.5 and 12 days old, so three fall in the 7-day period and all four
    // in 30 days, giving counts 3 and 4. ref1 gets a long name containing markup and ref3 a short
    // one.
    model.setEvents(
        {event(1, 0.1, "added", "profile", 2, "", "installed"),
         event(2, 1, "removed", "profile", 3, "installed", ""), camera,
         event(4, 12, "observed", "profile", 0, "", "")},
        {{"ref1",
          "Wi-Fi <b>Corporate</b> with a rather long name that needs more than one line "
          "to be shown in the panel, and then some more words so it would need three"},
         {"ref3", "Zoom"}});
    // The injected clock returns kNow, so the period cutoff is the same on every run.
    panel = std::make_unique<TimelineViewPanel>(model, [] { return kNow; });
    // A fixed time zone keeps formatted times independent of the machine's zone.
    panel->setTimeZone("Europe/Berlin");
    panel->resize(360, 530);
    panel->show();
    // Lets queued layout and updates run before any test inspects the widgets.
    QApplication::processEvents();
  }

  // The shown widget of that name: rows that the list replaced may linger hidden until deleted.
  template <typename T = QWidget>
  T* find(const char* name) const {
    // Returns the first visible match, or nullptr. count() dereferences the result, so a missing
    // label crashes the test instead of failing it.
    for (T* widget : panel->findChildren<T*>(QString::fromUtf8(name))) {
      if (widget->isVisible()) return widget;
    }
    return nullptr;
  }
  QString count() const { return find<QLabel>("timeline-count")->text(); }
};

TEST(TimelineViewPanel, StartsAtSevenDaysCollapsedAndFollowsThePeriod) {
  Timeline timeline;
  EXPECT_EQ(timeline.panel->days(), 7);
  EXPECT_FALSE(timeline.panel->expanded());
  EXPECT_EQ(timeline.count(), QStringLiteral("3"));
  // Collapsed, the panel has no visible checks block.
  EXPECT_EQ(timeline.find("timeline-checks-block"), nullptr);

  // Switching to 30 days brings the 12-day-old event into range, so the count becomes 4.
  timeline.find<QAbstractButton>("timeline-days30")->toggle();
  QApplication::processEvents();
  EXPECT_EQ(timeline.panel->days(), 30);
  EXPECT_EQ(timeline.count(), QStringLiteral("4"));
  timeline.find<QAbstractButton>("timeline-checks")->toggle();
  QApplication::processEvents();
  EXPECT_TRUE(timeline.panel->expanded());
  ASSERT_NE(timeline.find("timeline-checks-block"), nullptr);

  // An empty period shows the empty panel below the summary line.
  timeline.model.setEvents({});
  QApplication::processEvents();
  EXPECT_EQ(timeline.count(), QStringLiteral("0"));
  EmptyPanel* empty = nullptr;
  // Hidden empty panels left over from earlier layouts are ignored, and only a visible one is
  // kept.
  for (EmptyPanel* panel : timeline.panel->findChildren<EmptyPanel*>()) {
    if (panel->isVisible()) empty = panel;
  }
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->content().icon, QStringLiteral("clock.arrow.circlepath"));
}

TEST(TimelineViewPanel, ColoursProbeStatusesThatNeedAttention) {
  Timeline timeline;
  timeline.find<QAbstractButton>("timeline-checks")->toggle();
  QApplication::processEvents();
  const QColor text = timeline.panel->palette().color(QPalette::WindowText);
  struct Case {
    const char* source;
    bool orange;
  };
  // Only denied and timeout count as needing attention; ok and off must be drawn in the window
  // text colour at half opacity.
  for (const Case& test : {Case{"profiles", false}, Case{"agents", false}, Case{"userTCC", true},
                           Case{"systemTCC", true}}) {
    SCOPED_TRACE(test.source);
    const std::string name = std::string("probe-status-") + test.source;
    auto* status = timeline.find<StyledLabel>(name.c_str());
    ASSERT_NE(status, nullptr);
    const QColor shown = UITheme::foreground(status->palette(), status->foreground());
    EXPECT_EQ(shown == UITheme::orange(timeline.panel->palette()), test.orange);
    if (!test.orange) {
      EXPECT_EQ(shown, UITheme::withOpacity(text, 0.5));
    }
  }
}

TEST(TimelineViewPanel, ExportMenuCallsTheViewModelInOrder) {
  Timeline timeline;
  QStringList items;
  for (QAction* action : timeline.panel->exportMenu()->actions()) {
    // Separators become "-", so the comparison also checks where the separator sits.
    items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  EXPECT_EQ(items, (QStringList{"Markdown", "JSON", "-", "Copy Image", "Save Image…",
                                "Export Diagnostics…"}));
  timeline.find<QAbstractButton>("timeline-days30")->toggle();
  const QList<QAction*> actions = timeline.panel->exportMenu()->actions();
  // The indices are Markdown, JSON, Export Diagnostics and Save Image. The model records the calls
  // in trigger order, and the 30-day toggle already applies without processing events.
  for (const int item : {0, 1, 5, 4}) actions[item]->trigger();
  EXPECT_EQ(timeline.model.calls,
            (std::vector<std::string>{"markdown 30", "json 30", "diagnostics", "save Zorvan.png"}));
  // Save Image goes through the model as one PNG of the 1020-wide summary card named Zorvan.png.
  ASSERT_EQ(timeline.model.saved.size(), 1U);
  EXPECT_EQ(timeline.model.saved[0].type, shell::ContentType::png());
  const QImage saved = QImage::fromData(timeline.model.saved[0].data, "PNG");
  EXPECT_EQ(saved.width(), 1020);
}

TEST(TimelineViewPanel, CopyLeavesExactlyOnePngOnTheClipboard) {
  Timeline timeline;
  // The clipboard takes ownership of this data. Its "old" text makes sure that copying replaces
  // every earlier format, not just adds one.
  auto* previous = new QMimeData;
  previous->setText(QStringLiteral("old"));
  QGuiApplication::clipboard()->setMimeData(previous);
  timeline.panel->exportSummaryImage(true);
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->formats(), QStringList{QStringLiteral("image/png")});
  const QImage image = QImage::fromData(copied->data(QStringLiteral("image/png")), "PNG");
  EXPECT_EQ(image.width(), 1020);
  // Copying to the clipboard must not go through the view model.
  EXPECT_TRUE(timeline.model.calls.empty());
}

TEST(TimelineViewPanel, KeepsItsWidgetsToTheRowsAboveTheChanges) {
  testing::FakePanelModel model;
  std::vector<auditcore::Change> events;
  for (std::int64_t i = 0; i < 20000; ++i) {
    // Event i is i/2000 days old, so ages run from 0 to just under 10 days. Event 14000 lies
    // exactly 7 days back, which makes 14001 changes in range.
    events.push_back(event(i, static_cast<double>(i) / 2000, "added", "profile", 0, "", "x"));
  }
  model.setEvents(std::move(events));
  TimelineViewPanel panel(model, [] { return kNow; });
  panel.resize(360, 530);
  panel.show();
  QApplication::processEvents();
  // Widget count while the period holds thousands of changes; the rows are list items, not
  // widgets.
  const qsizetype few = panel.findChildren<QWidget*>().size();
  EXPECT_EQ(panel.recentChanges().size(), 14001U);  // the one at the cutoff too
  model.setEvents({});
  QApplication::processEvents();
  // The same few widgets whether the period holds thousands of changes or none (the empty panel).
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Emptying the period may drop at most two widgets, and the total stays under 40, proving no
  // widget exists per change.
  EXPECT_LE(few, panel.findChildren<QWidget*>().size() + 2);
  EXPECT_LT(few, 40);
}

// The rows come in batches: lets the list lay them all out.
void layOutEveryRow(QListView& view) {
  const QAbstractItemModel& rows = *view.model();
  // Polls up to 1000 event passes until the last row has a valid rectangle, that is, until every
  // batch has been laid out.
  for (int pass = 0; pass < 1000; ++pass) {
    if (view.visualRect(rows.index(rows.rowCount() - 1, 0)).isValid()) return;
    QApplication::processEvents();
  }
  FAIL() << "the list was never laid out";
}

// The change at the top edge of the view and how far its top lies above or below that edge.
std::pair<std::int64_t, int> topChange(TimelineViewPanel& panel, QListView& view) {
  // Samples the row at the horizontal middle of the viewport's top edge.
  const QModelIndex top = view.indexAt(QPoint(view.viewport()->width() / 2, 0));
  const auditcore::Change* change = panel.listModel().changeAt(top.row());
  // Rows that are not changes give id −1; the offset is negative when the row starts above the
  // edge.
  return {change != nullptr ? change->id : -1, view.visualRect(top).top()};
}

TEST(TimelineViewPanel, AnUpdateKeepsTheFirstChangeInViewInPlace) {
  testing::FakePanelModel model;
  std::vector<auditcore::Change> events;
  for (std::int64_t i = 0; i < 200; ++i) {
    // Ids run from 1000 down to 801, each i/100 days old, so the list is newest first and all 200
    // changes fit the 7-day period.
    events.push_back(event(1000 - i, static_cast<double>(i) / 100, "added", "profile", 0, "", "x"));
  }
  model.setEvents(events);
  TimelineViewPanel panel(model, [] { return kNow; });
  panel.resize(360, 530);
  panel.show();
  auto* view = panel.findChild<QListView*>("timeline-list");
  layOutEveryRow(*view);

  // Far down the list, a scan brings newer changes (above) and a new snapshot.
  view->verticalScrollBar()->setValue(12000);
  const auto [before, offset] = topChange(panel, *view);
  ASSERT_LT(before, 1000 - 64);  // beyond the first batch of the layout
  // Three newer changes, ids 2000 to 2002, go in at the front together with a fresh snapshot. The
  // same change must then stay at the top edge at the same pixel offset.
  for (std::int64_t id = 2000; id < 2003; ++id) {
    events.insert(events.begin(), event(id, 0, "modified", "profile", 1, "a", "b"));
  }
  model.setEvents(events);
  model.setSnapshot(testing::snapshotOf({testing::probe("profiles", "ok")}));
  layOutEveryRow(*view);
  EXPECT_EQ(topChange(panel, *view), std::make_pair(before, offset));

  // At the top the newest changes come into view.
  view->verticalScrollBar()->setValue(0);
  // At scroll position 0 an anchor is not kept: the view stays at the top and the new change 3000
  // becomes the first change row, visible in the viewport.
  events.insert(events.begin(), event(3000, 0, "removed", "profile", 0, "a", ""));
  model.setEvents(events);
  layOutEveryRow(*view);
  EXPECT_EQ(view->verticalScrollBar()->value(), 0);
  EXPECT_EQ(panel.listModel().changeAt(panel.listModel().firstChangeRow())->id, 3000);
  EXPECT_TRUE(view->visualRect(panel.listModel().index(panel.listModel().firstChangeRow()))
                  .intersects(view->viewport()->rect()));
}

// The chosen period must stand out from the others in both appearances: the style's own pressed
// shade on a dark palette is hardly lighter than a plain segment.
TEST(TimelineViewPanel, TheChosenPeriodStandsOutInBothAppearances) {
  for (const auto& [scheme, palette] :
       {std::pair{"light", shell::lightPalette()}, std::pair{"dark", shell::darkPalette()}}) {
    SCOPED_TRACE(scheme);
    QApplication::setPalette(palette);
    Timeline timeline;
    const auto centre = [&](const char* name) {
      QWidget* segment = timeline.find(name);
      // Compares pixels 3 rows down at the horizontal centre of each segment's grabbed image.
      return segment->grab().toImage().pixelColor(segment->width() / 2, 3);
    };
    const QColor chosen = centre("timeline-days7");
    const QColor other = centre("timeline-days30");
    // Sum of the absolute RGB channel differences; for example, pure black against mid-grey 128
    // gives 384.
    const int distance = std::abs(chosen.red() - other.red()) +
                         std::abs(chosen.green() - other.green()) +
                         std::abs(chosen.blue() - other.blue());
    EXPECT_GT(distance, 120) << chosen.name().toStdString() << " against "
                             << other.name().toStdString();
  }
  // Restores the light application palette so that later tests in the process start from it.
  QApplication::setPalette(shell::lightPalette());
}

TEST(TimelineViewPanel, EveryControlIsNamed) {
  Timeline timeline;
  timeline.find<QAbstractButton>("timeline-checks")->toggle();
  QApplication::processEvents();
  // Both helpers list offending controls; each list must be empty once the checks block is shown.
  EXPECT_EQ(testing::unnamedControls(timeline.panel.get()), QStringList());
  EXPECT_EQ(testing::checkablesWithoutToggled(timeline.panel.get()), QStringList());
}

TEST(TimelineViewPanel, Screenshots) {
  // For English and Japanese and for each scheme, saves the panel expanded and then collapsed,
  // plus one summary card per language, under the artifact path.
  for (const auto language : {contracts::AppLanguage(contracts::AppLanguage::english),
                              contracts::AppLanguage(contracts::AppLanguage::japanese)}) {
    shell::LocalizationManager::shared().setLanguage(language);
    const QString code =
        QString::fromUtf8(language.rawValue().data(), qsizetype(language.rawValue().size()));
    for (const auto& [scheme, palette] :
         {std::pair{"light", shell::lightPalette()}, std::pair{"dark", shell::darkPalette()}}) {
      QApplication::setPalette(palette);
      Timeline timeline;
      // Fills the background so the grab includes the palette's window colour.
      timeline.panel->setAutoFillBackground(true);
      timeline.find<QAbstractButton>("timeline-checks")->toggle();
      QApplication::processEvents();
      ASSERT_TRUE(timeline.panel->grab().save(
          testing::artifactPath(QStringLiteral("timeline-%1-%2.png").arg(code, scheme))));
      // Toggling again collapses the checks, so the second shot shows the change rows.
      timeline.find<QAbstractButton>("timeline-checks")->toggle();
      QApplication::processEvents();
      ASSERT_TRUE(timeline.panel->grab().save(
          testing::artifactPath(QStringLiteral("timeline-rows-%1-%2.png").arg(code, scheme))));
    }
    const SummaryCardValues values{"yes", 42, false, 3, 7};
    const QImage image = summaryImage(values, SummaryCardTexts::of(values, PanelText::current()));
    ASSERT_TRUE(image.save(testing::artifactPath(QStringLiteral("summary-card-%1.png").arg(code))));
  }
  // Resets the shared language and palette, since both persist across tests.
  shell::LocalizationManager::shared().setLanguage(contracts::AppLanguage::english);
  QApplication::setPalette(shell::lightPalette());
}

}  // namespace
}  // namespace zorvan::panel
