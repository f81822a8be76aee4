#include <gtest/gtest.h>

#include <QLocale>

#include "app/panel/logic/InspectionListItems.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"

namespace zorvan::panel {
namespace {

using testing::grant;
using testing::probe;
using testing::snapshotOf;

TEST(InspectionListItems, CardsGiveTheirWholeTextsAsToolTipAndSpeakTheirState) {
  const InspectionRows rows(
      snapshotOf({probe("systemTCC", "ok",
                        {grant("a1", "permission", "com.example.<b>agent</b> with a long name",
                               "allow", "s1", "Camera")})}),
      testing::englishText(), QLocale(QLocale::English));
  InspectionListItems items;
  items.setContent(InspectionList({"privacy"}).content(rows, {}), rows, false);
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

}  // namespace
}  // namespace zorvan::panel
