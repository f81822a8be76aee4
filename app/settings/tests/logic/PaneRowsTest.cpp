#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/settings/logic/PaneRows.h"
#include "app/settings/tests/SettingsTestSupport.h"

namespace zorvan::settings {
namespace {

using contracts::AppLanguage;
using shell::LoginItemStatus;
using State = shell::NativeUpdateController::State;
using Kind = State::Kind;

TEST(PaneRows, UpdateStateDecidesTheRowsShown) {
  struct Case {
    State state;
    UpdateStateRows rows;
  };
  const std::vector<Case> cases = {
      {State::of(Kind::idle), {}},
      {State::of(Kind::checking), {.progress = true, .text = "Checking for updates…"}},
      {State::of(Kind::current),
       {.text = "Zorvan is up to date.", .tone = PaneTone::green, .checkMark = true}},
      {State::of(Kind::failed),
       {.text = "Unable to check for updates. Check your internet connection and try again.",
        .tone = PaneTone::orange}},
      // The version is outside text: filled in once, never read as a placeholder or markup.
      {State::available("2.0 <b>%@</b> & %d"),
       {.text = "A new version is available: 2.0 <b>%@</b> & %d", .installButton = true}},
  };
  for (const Case& entry : cases) {
    const UpdateStateRows rows = updateStateRows(entry.state, AppLanguage::english);
    EXPECT_EQ(rows.progress, entry.rows.progress) << entry.rows.text.toStdString();
    EXPECT_EQ(rows.text, entry.rows.text);
    EXPECT_EQ(rows.tone, entry.rows.tone) << entry.rows.text.toStdString();
    EXPECT_EQ(rows.checkMark, entry.rows.checkMark) << entry.rows.text.toStdString();
    EXPECT_EQ(rows.installButton, entry.rows.installButton) << entry.rows.text.toStdString();
  }
  // Japanese texts, the version still filled in.
  const UpdateStateRows japanese = updateStateRows(State::available("2.0"), AppLanguage::japanese);
  EXPECT_TRUE(japanese.text.contains(QStringLiteral("2.0")));
  EXPECT_FALSE(japanese.text.contains(QStringLiteral("%@")));
  EXPECT_NE(japanese.text, updateStateRows(State::available("2.0"), AppLanguage::english).text);
}

TEST(PaneRows, LoginStatusAndErrorDecideSwitchHintAndFailure) {
  struct Case {
    LoginItemStatus status;
    bool on;
    bool approval;
  };
  const std::vector<Case> cases = {
      {LoginItemStatus::notRegistered, false, false},
      {LoginItemStatus::enabled, true, false},
      // Waiting for approval still counts as on: the item is registered.
      {LoginItemStatus::requiresApproval, true, true},
      {LoginItemStatus::notFound, false, false},
  };
  for (const Case& entry : cases) {
    for (const bool hasError : {false, true}) {
      const LoginRows rows = loginRows(entry.status, hasError);
      const int status = static_cast<int>(entry.status);
      EXPECT_EQ(rows.switchOn, entry.on) << status << " " << hasError;
      EXPECT_EQ(rows.approvalHint, entry.approval) << status << " " << hasError;
      EXPECT_EQ(rows.failure, hasError) << status;
    }
  }
}

TEST(PaneRows, LastScanIsADashOrTheTimeOfDayOnly) {
  EXPECT_EQ(lastScanText(std::nullopt, QLocale(QStringLiteral("en"))), QStringLiteral("\u2014"));
  const auditcore::TimePoint at{std::chrono::seconds(1797508800)};  // 2026-12-17 12:00 UTC
  struct Case {
    const char* locale;
    const char* pattern;
  };
  for (const Case& entry : {Case{"en", R"(^\d{1,2}:\d{2}[\s\x{00A0}\x{202F}]?[AP]M$)"},
                            Case{"de", R"(^\d{2}:\d{2}$)"}, Case{"ja", R"(^\d{1,2}:\d{2}$)"}}) {
    const QString text = lastScanText(at, QLocale(QString::fromLatin1(entry.locale)));
    EXPECT_TRUE(QRegularExpression(QString::fromLatin1(entry.pattern)).match(text).hasMatch())
        << entry.locale << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("2026"))) << text.toStdString();
  }
}

TEST(PaneRows, VersionAndBuildWithoutGrouping) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QStringLiteral("de")));
  EXPECT_EQ(versionAndBuild("1.2", 34), QStringLiteral("1.2 (34)"));
  EXPECT_EQ(versionAndBuild("1.2", 12345678), QStringLiteral("1.2 (12345678)"));
  QLocale::setDefault(previous);
}

}  // namespace
}  // namespace zorvan::settings
