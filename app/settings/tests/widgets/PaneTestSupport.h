#pragma once

// What the pane tests share: the real view model on the fake scan backend (with its test log,
// in-memory preferences and fixed clock), a login-item manager over the in-memory service, an
// appearance manager without a desktop, an update controller over the fake framework (as if run
// from its bundle), a recording opener, and private folders under a temporary root.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "app/settings/logic/SettingsPane.h"
#include "app/settings/panes/SettingsPaneContent.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/shell/installation/LaunchAtLoginManager.h"
#include "app/shell/managers/AppearanceManager.h"
#include "app/shell/testing/FakeUpdateFramework.h"
#include "app/shell/testing/MemoryLoginItemService.h"
#include "app/shell/testing/MemoryUrlOpener.h"
#include "app/shell/tests/ViewModelTestSupport.h"
#include "app/shell/text/QtText.h"

namespace zorvan::settings::testing {

class PaneTest : public shell::testing::ViewModelTest {
 protected:
  ~PaneTest() override { QApplication::setPalette(shell::lightPalette()); }

  SettingsPaneContext context() {
    return {.model = model(),
            .settings = model().providerSettings(),
            .l10n = m_fakes.localization,
            .appearance = m_appearance,
            .login = m_login,
            .updater = m_updater,
            .opener = m_opener,
            .confirmReset = [this] { ++m_resets; },
            .dataFolder = [this] { return m_folders / "data" / "zorvan"; },
            .logFolder = [this] { return m_folders / "logs"; },
            .appIcon = [] { return QImage(); }};
  }

  // The pane's content in a window of `size`, shown.
  std::unique_ptr<QWidget> show(const SettingsPane& pane, QSize size = {640, 760}) {
    std::unique_ptr<QWidget> content = createSettingsPaneContent(pane, context());
    content->resize(size);
    content->show();
    QApplication::processEvents();
    return content;
  }

  template <typename T = QWidget>
  static T* find(QWidget& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Whether `name` under `root` would be seen while `root` is shown.
  static bool shows(QWidget& root, const char* name) {
    QWidget* found = find(root, name);
    return found != nullptr && found->isVisibleTo(&root);
  }

  shell::UpdaterDelegate& updateDelegate() { return m_updater; }
  shell::FakeUpdateFramework& framework() {
    m_updater.start();
    return *m_framework;
  }

  shell::MemoryLoginItemService m_loginService;
  shell::LaunchAtLoginManager m_login{{m_preferences, m_log.logger(), m_loginService}};
  shell::AppearanceManager m_appearance{m_preferences, nullptr};
  shell::FakeUpdateFramework* m_framework = nullptr;
  QDateTime m_checkedNow = QDateTime::fromSecsSinceEpoch(1797508800, Qt::UTC);
  shell::NativeUpdateController m_updater{{
      .preferences = m_preferences,
      .logger = m_log.logger(),
      .quitFlag = m_fakes.quit,
      .executable = "/Applications/Zorvan.app/Contents/MacOS/Zorvan",
      .makeFramework =
          [this](shell::UpdaterDelegate& delegate) {
            auto framework = std::make_unique<shell::FakeUpdateFramework>(delegate);
            m_framework = framework.get();
            return framework;
          },
      .now = [this] { return m_checkedNow; },
  }};
  shell::MemoryUrlOpener m_opener;
  int m_resets = 0;
  QTemporaryDir m_root;
  std::filesystem::path m_folders{m_root.path().toStdString()};
};

}  // namespace zorvan::settings::testing
