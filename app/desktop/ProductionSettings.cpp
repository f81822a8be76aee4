/*
 * Supplies the settings factory that the tray controller calls. Each call builds a settings window
 * whose controller works over the shared managers, uses a URL opener owned by the window, and
 * takes the window object itself as its host. Through that host, the settings module's own
 * activation policy is mapped both ways onto the desktop's shared ActivationState.
 */
#include "app/desktop/ProductionSettings.h"

#include "app/desktop/ActivationState.h"
#include "app/settings/window/SettingsWindowController.h"
#include "app/settings/window/SettingsWindowHost.h"
#include "app/shell/viewmodel/UrlOpener.h"

namespace zorvan::desktop {
namespace {

// The settings window's controller over the application's shared managers, with the desktop's
// activation policy as its host.
class SharedSettingsWindow final : public SettingsWindow, public settings::SettingsWindowHost {
 public:
  // Members initialise in declaration order, so m_urls is built before m_controller, which is
  // handed m_urls and this object as its host.
  SharedSettingsWindow(shell::AppViewModel& model, ActivationState& activation,
                       std::function<bool()> reduceMotion)
      : m_activation(activation),
        m_controller(settings::SettingsWindowController::sharedDependencies(
            model, m_urls, *this, std::move(reduceMotion))) {}

  void show(const std::optional<QString>& providerID) override { m_controller.show(providerID); }
  QWidget* window() const override { return &m_controller.window(); }
  QUndoStack* undoStack() const override { return m_controller.undoStack(); }
  void setOnDidClose(std::function<void()> onDidClose) override {
    m_controller.onDidClose = std::move(onDidClose);
  }

  void setActivationPolicy(settings::SettingsActivationPolicy policy) override {
    // Any value other than regular maps to accessory, in both directions.
    m_activation.setPolicy(policy == settings::SettingsActivationPolicy::regular
                               ? ActivationPolicy::regular
                               : ActivationPolicy::accessory);
  }
  settings::SettingsActivationPolicy activationPolicy() const override {
    return m_activation.policy() == ActivationPolicy::regular
               ? settings::SettingsActivationPolicy::regular
               : settings::SettingsActivationPolicy::accessory;
  }

 private:
  ActivationState& m_activation;
  shell::DesktopUrlOpener m_urls;
  settings::SettingsWindowController m_controller;
};

}  // namespace

SettingsFactory productionSettings(std::function<bool()> reduceMotion) {
  // reduceMotion is moved into the lambda once and copied into each window the lambda makes, so
  // every window asks for the setting's current value.
  return [reduceMotion = std::move(reduceMotion)](shell::AppViewModel& model,
                                                  ActivationState& activation) {
    return std::make_unique<SharedSettingsWindow>(model, activation, reduceMotion);
  };
}

}  // namespace zorvan::desktop
