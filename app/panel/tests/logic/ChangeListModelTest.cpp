#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/panel/logic/ChangeListModel.h"
#include "app/panel/tests/FakePanelModel.h"
#include "app/panel/tests/PanelTestSupport.h"

namespace zorvan::panel {
namespace {

using Item = ChangeListModel::Item;

constexpr double kNow = 1'750'000'000;

std::vector<auditcore::Change> eventsAgo(const std::vector<double>& days) {
  std::vector<auditcore::Change> events;
  for (std::size_t i = 0; i < days.size(); ++i) {
    auditcore::Change event;
    event.id = static_cast<std::int64_t>(i + 1);
    event.time = kNow - days[i] * 86400;
    event.action = "added";
    event.kind = "profile";
    event.source = "profiles";
    events.push_back(event);
  }
  return events;
}

std::vector<Item> items(const ChangeListModel& list) {
  std::vector<Item> kinds;
  for (int row = 0; row < list.rowCount(); ++row) kinds.push_back(list.itemAt(row));
  return kinds;
}

TEST(ChangeListModel, LaysOutSummaryChecksEmptyPanelAndThePeriodsChanges) {
  testing::FakePanelModel model;
  ChangeListModel list(model, [] { return kNow; });
  EXPECT_EQ(list.days(), 7);
  EXPECT_FALSE(list.expanded());
  EXPECT_EQ(items(list), (std::vector<Item>{Item::summary, Item::empty}));
  list.setExpanded(true);
  EXPECT_EQ(items(list), (std::vector<Item>{Item::summary, Item::checks, Item::empty}));

  model.setEvents(eventsAgo({0.5, 3, 10, 40}));
  list.refresh();
  EXPECT_EQ(items(list),
            (std::vector<Item>{Item::summary, Item::checks, Item::change, Item::change}));
  EXPECT_EQ(list.changeAt(3)->id, 2);
  list.setDays(30);
  EXPECT_EQ(list.changeCount(), 3);
  EXPECT_EQ(list.recent().size(), 3U);
  list.setExpanded(false);
  EXPECT_EQ(list.changeAt(1)->id, 1);
  EXPECT_EQ(list.changeAt(0), nullptr);
}

TEST(ChangeListModel, BuildsARowsTextsOnlyWhenAskedAndAfterEachRefresh) {
  testing::FakePanelModel model;
  model.setEvents(eventsAgo({1, 2}), {});
  ChangeListModel list(model, [] { return kNow; });
  list.setText(PanelText(contracts::AuditStrings::values(), contracts::AppLanguage::english),
               "UTC");
  const QString text = list.data(list.index(1)).toString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Added · Configuration profile\n · Profiles\n")))
      << text.toStdString();
  EXPECT_EQ(list.data(list.index(1), Qt::AccessibleTextRole).toString(), text);
  EXPECT_FALSE(list.data(list.index(0)).isValid());

  // New names arrive with new events; the rows follow after the refresh.
  std::vector<auditcore::Change> events = eventsAgo({1});
  events[0].reference = "r";
  model.setEvents(events, {{"r", "Wi-Fi"}});
  list.refresh();
  EXPECT_EQ(list.contentAt(1).texts.name, QStringLiteral("Wi-Fi"));
}

TEST(ChangeListModel, ItsChangesOutliveTheEventsTheyWereTakenFromUntilItsRefresh) {
  testing::FakePanelModel model;
  model.setEvents(eventsAgo({1, 2}));
  ChangeListModel list(model, [] { return kNow; });
  std::vector<std::int64_t> seen;
  QObject::connect(&list, &QAbstractItemModel::modelAboutToBeReset, [&] {
    for (int row = list.firstChangeRow(); row < list.rowCount(); ++row) {
      seen.push_back(list.changeAt(row)->id);
    }
  });

  // The view model frees its old events and then announces the new ones: a view that takes its
  // place as the list resets still reads the changes it showed.
  std::vector<auditcore::Change> newer = eventsAgo({0.5});
  newer[0].id = 7;
  model.setEvents(newer);
  EXPECT_EQ(list.changeAt(2)->id, 2);
  list.refresh();
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(list.changeAt(1)->id, 7);
  EXPECT_EQ(list.rowOfChange(7), 1);
  EXPECT_EQ(list.rowOfChange(1), -1);
}

}  // namespace
}  // namespace zorvan::panel
