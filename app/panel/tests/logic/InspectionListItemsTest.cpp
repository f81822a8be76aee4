#include <gtest/gtest.h>

#include <QLocale>
#include <memory>
#include <string>
#include <vector>

#include "app/panel/logic/InspectionListItems.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"

namespace zorvan::panel {
namespace {

using testing::grant;
using testing::probe;
using testing::snapshotOf;

TEST(InspectionListItems, CardsGiveTheirWholeTextsAsToolTipAndSpeakTheirState) {
  const auto rows = std::make_shared<const InspectionRows>(
      snapshotOf({probe("systemTCC", "ok",
                        {grant("a1", "permission", "com.example.<b>agent</b> with a long name",
                               "allow", "s1", "Camera")})}),
      testing::englishText(), QLocale(QLocale::English));
  InspectionListItems items;
  items.setContent(InspectionList({"privacy"}).content(*rows, {}), rows, false);
  ASSERT_EQ(items.rowCount(), 2);
  ASSERT_EQ(items.item(0).kind, ItemKind::header);
  ASSERT_EQ(items.item(1).kind, ItemKind::card);

  const QModelIndex card = items.index(1);
  EXPECT_EQ(card.data(Qt::DisplayRole), "Camera");
  EXPECT_EQ(card.data(Qt::ToolTipRole), "Camera\ncom.example.<b>agent</b> with a long name");
  EXPECT_EQ(card.data(Qt::AccessibleTextRole),
            "Camera \u00B7 com.example.<b>agent</b> with a long name \u00B7 Allowed");
  // A header has no tooltip and says what it shows.
  EXPECT_FALSE(items.index(0).data(Qt::ToolTipRole).isValid());
  EXPECT_EQ(items.index(0).data(Qt::AccessibleTextRole), items.index(0).data(Qt::DisplayRole));
}

TEST(InspectionListItems, ACardsRowLivesUntilTheNextContentWhateverBecameOfTheRows) {
  const auto prepared = [](const char* id) {
    return std::make_shared<const InspectionRows>(
        snapshotOf(
            {probe("systemTCC", "ok", {grant(id, "permission", "app", "allow", "s1", "Camera")})}),
        testing::englishText(), QLocale(QLocale::English));
  };
  const InspectionList list({"privacy"});
  InspectionListItems items;
  std::shared_ptr<const InspectionRows> rows = prepared("a1");
  items.setContent(list.content(*rows, {}), rows, false);
  std::vector<std::string> seen;
  QObject::connect(&items, &QAbstractItemModel::modelAboutToBeReset,
                   [&] { seen.push_back(items.item(1).row->id); });

  // The list view prepares the rows of a new snapshot and lets its old ones go before it gives
  // the items their new content: the current card is still read from the rows it was shown from.
  rows = prepared("b2");
  ASSERT_EQ(items.item(1).kind, ItemKind::card);
  EXPECT_EQ(items.item(1).row->id, "a1");
  items.setContent(list.content(*rows, {}), rows, false);
  EXPECT_EQ(seen, std::vector<std::string>{"a1"});
  EXPECT_EQ(items.item(1).row->id, "b2");
}

}  // namespace
}  // namespace zorvan::panel
