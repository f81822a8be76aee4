// What the tray's widget tests share: the real view model over the shell's fakes, stand-ins for
// the panel and the settings window that record what happens to them, and a tray controller made
// over all of it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/ActivationState.h"
#include "app/desktop/MenuBarController.h"
#include "app/desktop/SettingsWindow.h"
#include "app/shell/managers/AppearanceManager.h"
#include "app/shell/runtime/MemoryRelief.h"
#include "app/shell/testing/FakeScheduler.h"
#include "app/shell/tests/ViewModelTestSupport.h"

namespace zorvan::desktop::testing {

// A page with a text field ("field") and a button ("button"), as panel or settings content.
inline std::unique_ptr<QWidget> fieldPage() {
  auto page = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(page.get());
  auto* field = new QLineEdit(QStringLiteral("selected text"), page.get());
  field->setObjectName(QStringLiteral("field"));
  field->setAccessibleName(QStringLiteral("field"));
  auto* button = new QPushButton(QStringLiteral("button"), page.get());
  button->setObjectName(QStringLiteral("button"));
  layout->addWidget(field);
  layout->addWidget(button);
  layout->addStretch();
  return page;
}

// Behaves as the settings window does towards the tray: show() makes the application regular
// and shows the window; once the window has closed, on the next pass, accessory and onDidClose.
class StandInSettings final : public QObject, public SettingsWindow {
 public:
  explicit StandInSettings(ActivationState& activation)
      : m_activation(activation), m_window(fieldPage().release()) {
    m_window->setObjectName(QStringLiteral("settings-window"));
    m_window->resize(500, 300);
    m_window->installEventFilter(this);
  }
  ~StandInSettings() override { delete m_window.data(); }

  void show(const std::optional<QString>& providerID) override {
    shownPanes.push_back(providerID);
    m_activation.setPolicy(ActivationPolicy::regular);
    m_window->show();
  }
  QWidget* window() const override { return m_window; }
  QUndoStack* undoStack() const override { return m_undo.get(); }
  void setOnDidClose(std::function<void()> onDidClose) override {
    m_onDidClose = std::move(onDidClose);
  }

  std::vector<std::optional<QString>> shownPanes;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_window && event->type() == QEvent::Close) {
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (m_window->isVisible()) return;
            m_activation.setPolicy(ActivationPolicy::accessory);
            if (m_onDidClose) m_onDidClose();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  ActivationState& m_activation;
  QPointer<QWidget> m_window;
  std::unique_ptr<QUndoStack> m_undo = std::make_unique<QUndoStack>();
  std::function<void()> m_onDidClose;
};

class TrayTest : public shell::testing::ViewModelTest {
 protected:
  MenuBarController::Services services() {
    return {
        .logger = m_log.logger(),
        .localization = m_fakes.localization,
        .appearance = m_appearance,
        .quitFlag = m_quitFlag,
        .activation = m_activation,
        .scheduler = m_trayClock,
        .makePanel =
            [this](shell::AppViewModel&) {
              ++panelsMade;
              return fieldPage();
            },
        .makeSettings =
            [this](shell::AppViewModel&, ActivationState& activation) {
              auto made = std::make_unique<StandInSettings>(activation);
              settingsMade.push_back(made.get());
              return made;
            },
        .releaseSettingsIcons = [this] { ++iconReleases; },
        .relieveMemory = [this] { ++reliefs; },
        .requestQuit = [this] { ++quitRequests; },
        .now = [this] { return now; },
        .trayAvailable = [this] { return trayPresent; },
        .reportNoTray = [this] { ++noTrayReports; },
    };
  }

  MenuBarController& controller() {
    if (!m_controller) m_controller = std::make_unique<MenuBarController>(model(), services());
    return *m_controller;
  }

  std::vector<std::string> eventNames() { return m_log.names(); }

  // Opens the settings window through the tray and makes it the active window; nullptr when it
  // could not be activated.
  QWidget* activeSettingsWindow() {
    controller().openSettings();
    QWidget* window = settingsMade.at(0)->window();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
  }

  shell::AppearanceManager m_appearance{m_preferences, nullptr};
  shell::QuitFlag m_quitFlag;
  ActivationState m_activation;
  int panelsMade = 0;
  std::vector<StandInSettings*> settingsMade;
  int iconReleases = 0;
  int reliefs = 0;
  int quitRequests = 0;
  // The tray's clock: it moves only when a test moves it.
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  // The desktop's tray, and the clock of the wait for one: both move only when a test moves them.
  bool trayPresent = true;
  shell::FakeScheduler m_trayClock;
  int noTrayReports = 0;
  std::unique_ptr<MenuBarController> m_controller;

  void TearDown() override { m_controller.reset(); }
};

}  // namespace zorvan::desktop::testing
