#include <gtest/gtest.h>

#include "app/settings/logic/LongDateText.h"
#include "app/settings/tests/SettingsTestSupport.h"

namespace zorvan::settings {
namespace {

// A Thursday; the day must not be named.
const QDateTime kAt = QDateTime::fromSecsSinceEpoch(1797508800, Qt::UTC);  // 2026-12-17 12:00

TEST(LongDateText, LongDateWithoutWeekdayOrTime) {
  struct Case {
    const char* locale;
    const char* text;
    const char* weekday;
  };
  for (const Case& entry :
       {Case{"en", "December 17, 2026", "Thursday"}, Case{"de", "17. Dezember 2026", "Donnerstag"},
        Case{"ja", "2026年12月17日", "木曜日"}, Case{"zh-Hans", "2026年12月17日", "星期四"}}) {
    const QString text = longDateText(kAt, QString::fromLatin1(entry.locale), "UTC");
    EXPECT_EQ(text, QString::fromUtf8(entry.text)) << entry.locale;
    EXPECT_FALSE(text.contains(QString::fromUtf8(entry.weekday))) << entry.locale;
    EXPECT_FALSE(text.contains(QStringLiteral("12:00"))) << entry.locale;
  }
}

TEST(LongDateText, FollowsTheTimeZoneAndRejectsAnInvalidTime) {
  // Late on the 17th in UTC is already the 18th in Tokyo.
  const QDateTime late = kAt.addSecs(11 * 3600);
  EXPECT_EQ(longDateText(late, QStringLiteral("en"), "Asia/Tokyo"),
            QStringLiteral("December 18, 2026"));
  EXPECT_TRUE(longDateText(QDateTime(), QStringLiteral("en"), "UTC").isEmpty());
}

}  // namespace
}  // namespace zorvan::settings
