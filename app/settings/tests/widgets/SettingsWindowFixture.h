#pragma once

// A settings window controller over the real view model on the fake scan backend, with in-memory
// preferences, the test event log, fake login item, update controller, opener and activation
// policy, and an application icon drawn from a master image written into a temporary folder.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/settings/testing/MemorySettingsWindowHost.h"
#include "app/settings/window/SettingsWindowController.h"
#include "app/shell/icons/AppIcon.h"
#include "app/shell/installation/LaunchAtLoginManager.h"
#include "app/shell/managers/AppearanceManager.h"
#include "app/shell/platform/LoginItemService.h"
#include "app/shell/testing/MemoryLoginItemService.h"
#include "app/shell/tests/ViewModelTestSupport.h"

namespace zorvan::settings::testing {

class SettingsWindowFixture : public shell::testing::ViewModelTest {
 protected:
  SettingsWindowFixture() {
    // The application's own icon, so the shots show what users see.
    QFile::copy(QStringLiteral(ZORVAN_APP_RESOURCES "/") + shell::AppIcon::kMasterName,
                m_iconFolder.filePath(shell::AppIcon::kMasterName));
  }

  ~SettingsWindowFixture() override {
    m_controller.reset();
    shell::LocalizationManager::shared().setLanguage(contracts::AppLanguage::english);
    QApplication::setPalette(shell::lightPalette());
  }

  std::unique_ptr<SettingsWindowController> makeController() {
    return std::make_unique<SettingsWindowController>(SettingsWindowController::Dependencies{
        model(), m_preferences, m_fakes.localization, m_appearance, m_login, m_updates, m_urls,
        m_icon, m_log.logger(), m_host});
  }

  SettingsWindowController& controller() {
    if (!m_controller) m_controller = makeController();
    return *m_controller;
  }
  SettingsView& view() { return *controller().view(); }
  SettingsWindow& window() { return controller().window(); }

  // Shows the window and waits until it is active (keyboard input and shortcuts need that).
  bool showActive(const std::optional<QString>& providerId = std::nullopt) {
    controller().show(providerId);
    return QTest::qWaitForWindowActive(&window());
  }

  // Lets queued calls and deferred deletes run.
  static void nextTurn() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  // The panel's texts inside a check pane follow the shared manager, as the application's model
  // does; both move together here.
  void setLanguage(contracts::AppLanguage language) {
    m_fakes.localization.setLanguage(language);
    shell::LocalizationManager::shared().setLanguage(language);
    nextTurn();
  }

  std::vector<std::int64_t> modes(const std::string& event) {
    std::vector<std::int64_t> modes;
    for (const auto& entry : m_log.named(event)) modes.push_back(entry.metrics.at("mode"));
    return modes;
  }

  QTemporaryDir m_iconFolder;
  int m_iconInstalls = 0;
  QIcon m_installedIcon;
  shell::AppIcon m_icon{m_iconFolder.filePath(shell::AppIcon::kMasterName).toStdString(),
                        {[this] { return m_installedIcon; },
                         [this](const QIcon& icon) {
                           m_installedIcon = icon;
                           ++m_iconInstalls;
                         }}};
  shell::AppearanceManager m_appearance{m_preferences, nullptr};
  shell::MemoryLoginItemService m_loginService;
  shell::LaunchAtLoginManager m_login{{m_preferences, m_log.logger(), m_loginService}};
  MemorySettingsWindowHost m_host;
  std::unique_ptr<SettingsWindowController> m_controller;
};

}  // namespace zorvan::settings::testing
