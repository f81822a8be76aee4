// The application's object graph and its part in quitting.
//
// finishLaunching(), once, in this order: "app.start" {build, os, minor} (os and minor: the
// running system's version, SystemVersion.h), the view model, the tray controller over it, the
// will-power-off observer (each announcement tells the quit coordinator on the next pass), the
// login item's synchronisation, the update controller's start, and, as the next task of the event
// loop, the view model's start(). From the tray controller on, the delegate is the coordinator's
// QuitHost.
//
// reopen() (another launch of the same user): the tray controller's reopen(), the settings
// window as the tray's Settings does (and the panel's window on a desktop without a tray).
//
// As the QuitHost: the settings window and the activation policy are the tray controller's and
// the desktop's; the stop sequence's model part deactivates and stops the view model and then
// drops the controller and the model, whose destruction waits for a cancelled scan's threads, so
// the event loop ends only after they have returned.
//
// Main thread only; the coordinator, the power events, the activation state and the logger must
// outlive the delegate.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/desktop/ActivationState.h"
#include "app/desktop/MenuBarController.h"
#include "app/desktop/QuitCoordinator.h"
#include "app/desktop/SystemVersion.h"
#include "app/shell/platform/PowerEvents.h"
#include "app/shell/viewmodel/AppViewModel.h"
#include "contracts/AppLogger.h"

namespace zorvan::desktop {

class AppDelegate final : public QObject, public QuitHost {
  Q_OBJECT

 public:
  struct Launch {
    contracts::AppLogger& logger;
    shell::PowerEvents& power;
    ActivationState& activation;
    std::int64_t build = 0;
    SystemVersion system;
    std::function<std::unique_ptr<shell::AppViewModel>()> makeModel;
    std::function<std::unique_ptr<MenuBarController>(shell::AppViewModel& model)> makeMenu;
    std::function<void()> synchronizeLoginItem = [] {};
    std::function<void()> startUpdates = [] {};
  };

  AppDelegate(QuitCoordinator& quit, Launch launch, QObject* parent = nullptr);
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void finishLaunching();
  void reopen();

  // Nothing before launching has finished and after the stop sequence.
  MenuBarController* menu() const { return m_menu.get(); }

  bool settingsWindowOpen() const override;
  void closeSettingsWindow() override;
  ActivationPolicy activationPolicy() const override;
  void setActivationPolicy(ActivationPolicy policy) override;
  void stopModel() override;

 private:
  QuitCoordinator& m_quit;
  Launch m_launch;
  bool m_launched = false;
  // The controller reads the model: it goes first.
  std::unique_ptr<shell::AppViewModel> m_model;
  std::unique_ptr<MenuBarController> m_menu;
};

}  // namespace zorvan::desktop
