#include <sys/stat.h>

#include <QAbstractButton>
#include <QLabel>

#include "app/panel/LinkButton.h"
#include "app/settings/logic/LongDateText.h"
#include "app/settings/logic/PaneRows.h"
#include "app/settings/tests/widgets/PaneTestSupport.h"
#include "app/shell/text/SettingsStrings.h"
#include "contracts/Product.h"

namespace zorvan::settings::testing {
namespace {

using contracts::AppLanguage;
using contracts::Product;

class PrivacyPaneTest : public PaneTest {};

TEST_F(PrivacyPaneTest, PolicyLinkFollowsEveryInterfaceLanguage) {
  for (const AppLanguage language : AppLanguage::allCases()) {
    m_fakes.localization.setLanguage(language);
    const std::unique_ptr<QWidget> pane = show(SettingsPane::privacy());
    auto* link = find<panel::LinkButton>(*pane, "settings-privacy-policy");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->linkText(), shell::SettingsStrings::text("privacyPolicy", language));
    link->click();
    const QString expected = shell::toQString(Product::website().text()) +
                             (Product::website().text().ends_with('/') ? "" : "/") +
                             shell::toQString(language.websiteLocale()) + "/privacy/";
    ASSERT_FALSE(m_opener.opened().isEmpty());
    EXPECT_EQ(m_opener.opened().back().toString(), expected);
  }
}

TEST_F(PrivacyPaneTest, FolderButtonsMakePrivateFoldersAndOpenThem) {
  const mode_t previous = ::umask(022);
  const std::unique_ptr<QWidget> pane = show(SettingsPane::privacy());
  find<QAbstractButton>(*pane, "settings-open-data-folder")->click();
  find<QAbstractButton>(*pane, "settings-open-logs-folder")->click();
  ::umask(previous);
  const QList<QUrl> expected = {
      QUrl::fromLocalFile(QString::fromStdString((m_folders / "data" / "zorvan").string())),
      QUrl::fromLocalFile(QString::fromStdString((m_folders / "logs").string()))};
  EXPECT_EQ(m_opener.opened(), expected);
  for (const auto& folder :
       {m_folders / "data", m_folders / "data" / "zorvan", m_folders / "logs"}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
    EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
  }
}

TEST_F(PrivacyPaneTest, WhileScanningOnlyRescanAndResetAreDisabled) {
  model().start();
  ASSERT_TRUE(model().scanning());
  const std::unique_ptr<QWidget> general = show(SettingsPane::general());
  const std::unique_ptr<QWidget> privacy = show(SettingsPane::privacy());
  const std::unique_ptr<QWidget> updates = show(SettingsPane::updates());
  struct Case {
    QWidget* pane;
    const char* name;
    bool enabledWhileScanning;
  };
  const std::vector<Case> cases = {
      {general.get(), "settings-redetect-providers", false},
      {general.get(), "settings-language-picker", true},
      {general.get(), "settings-launch-at-login", true},
      {general.get(), "settings-notifications", true},
      {general.get(), "settings-deep-scanning", true},
      {privacy.get(), "settings-reinitialize-data", false},
      {privacy.get(), "settings-export-diagnostics", true},
      {privacy.get(), "settings-open-data-folder", true},
      {privacy.get(), "settings-open-logs-folder", true},
      {privacy.get(), "settings-privacy-policy", true},
      {updates.get(), "automatic-update-checks", true},
      {updates.get(), "check-updates", true},
  };
  for (const bool scanning : {true, false}) {
    if (!scanning) {
      ASSERT_TRUE(m_backend->completeScan(shell::testing::result({})));
      m_backend->completeRefresh(false);
    }
    for (const Case& entry : cases) {
      EXPECT_EQ(find(*entry.pane, entry.name)->isEnabled(), !scanning || entry.enabledWhileScanning)
          << entry.name << " scanning " << scanning;
    }
  }
  // The reset only asks the frame for its confirmation.
  find<QAbstractButton>(*privacy, "settings-reinitialize-data")->click();
  EXPECT_EQ(m_resets, 1);
  EXPECT_EQ(reasons().back(), "start");
}

TEST_F(PrivacyPaneTest, UpdateStateDecidesTheRowsShown) {
  const std::unique_ptr<QWidget> pane = show(SettingsPane::updates());
  struct Case {
    const char* name;
    std::function<void()> reach;
    bool stateRow;
    bool install;
  };
  const std::vector<Case> cases = {
      {"idle", [] {}, false, false},
      {"checking", [this] { m_updater.checkForUpdates(); }, true, false},
      {"available", [this] { updateDelegate().updaterDidFindValidUpdate("2.0 <i>&</i>"); }, true,
       true},
      {"cancelled", [this] { updateDelegate().userDidCancelDownload(); }, false, false},
      {"current", [this] { updateDelegate().updaterDidNotFindUpdate(); }, true, false},
      {"failed",
       [this] {
         updateDelegate().updaterDidAbort({"NSURLErrorDomain", -1009});
       },
       true, false},
  };
  for (const Case& entry : cases) {
    entry.reach();
    EXPECT_EQ(shows(*pane, "settings-update-state"), entry.stateRow) << entry.name;
    EXPECT_EQ(shows(*pane, "install-update"), entry.install) << entry.name;
    EXPECT_EQ(find<QLabel>(*pane, "settings-update-state")->text(),
              updateStateRows(m_updater.state(), AppLanguage::english).text)
        << entry.name;
  }
  // The found version is outside text, shown as it is.
  updateDelegate().updaterDidFindValidUpdate("2.0 <i>&</i>");
  auto* state = find<QLabel>(*pane, "settings-update-state");
  EXPECT_EQ(state->textFormat(), Qt::PlainText);
  EXPECT_TRUE(state->text().endsWith(QStringLiteral("2.0 <i>&</i>")));
  const int checks = framework().checks();
  find<QAbstractButton>(*pane, "install-update")->click();
  EXPECT_EQ(framework().checks(), checks + 1);
}

TEST_F(PrivacyPaneTest, LastCheckedShownOnlyWhenPresentAsALongDate) {
  const std::unique_ptr<QWidget> pane = show(SettingsPane::updates());
  EXPECT_FALSE(shows(*pane, "settings-last-checked"));
  m_updater.start();
  updateDelegate().updaterDidNotFindUpdate();
  EXPECT_TRUE(shows(*pane, "settings-last-checked"));
  EXPECT_EQ(find<QLabel>(*pane, "settings-last-checked")->text(),
            longDateText(m_checkedNow, QStringLiteral("en")));

  // A pane made in another language shows the date in that language.
  m_fakes.localization.setLanguage(AppLanguage::japanese);
  const std::unique_ptr<QWidget> again = show(SettingsPane::updates());
  EXPECT_EQ(find<QLabel>(*again, "settings-last-checked")->text(),
            longDateText(m_checkedNow, QStringLiteral("ja")));
}

TEST_F(PrivacyPaneTest, CheckForUpdatesRefreshesRulesAndChecksEvenWithAutomaticChecksOff) {
  started();
  const std::unique_ptr<QWidget> pane = show(SettingsPane::updates());
  auto* automatic = find<QAbstractButton>(*pane, "automatic-update-checks");
  ASSERT_TRUE(automatic->isChecked());
  automatic->click();
  EXPECT_FALSE(m_updater.automaticallyChecksForUpdates());
  EXPECT_EQ(m_preferences.storedBoolean(
                QString::fromLatin1(shell::NativeUpdateController::kAutomaticChecksKey)),
            std::optional<bool>(false));

  const std::size_t refreshes = m_backend->refreshes().size();
  auto* check = find<QAbstractButton>(*pane, "check-updates");
  check->click();
  ASSERT_EQ(m_backend->refreshes().size(), refreshes + 1);
  EXPECT_TRUE(m_backend->refreshes().back());  // manual
  EXPECT_EQ(framework().checks(), 1);
  EXPECT_TRUE(check->isEnabled());
  // A second press while the first is still running starts both again.
  check->click();
  EXPECT_EQ(framework().checks(), 2);
}

TEST_F(PrivacyPaneTest, AboutShowsVersionBuildAndTheBareSupportAddress) {
  const std::unique_ptr<QWidget> pane = show(SettingsPane::about());
  EXPECT_EQ(find<QLabel>(*pane, "settings-about-version")->text(),
            shell::toQString(Product::version()) + " (" + QString::number(Product::build()) + ")");
  EXPECT_EQ(find(*pane, "settings-about-icon")->size(), QSize(98, 98));
  auto* support = find<panel::LinkButton>(*pane, "settings-support");
  ASSERT_NE(support, nullptr);
  EXPECT_EQ(support->linkText(), shell::toQString(Product::supportEmail()));
  support->click();
  EXPECT_EQ(m_opener.opened(), QList<QUrl>{QUrl(shell::toQString(Product::supportURL().text()))});
}

}  // namespace
}  // namespace zorvan::settings::testing
