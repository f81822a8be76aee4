// What the tray controller needs of a settings window controller: show it at a pane, reach its
// window and its undo stack, and learn once when the window has closed. The production one wraps
// the settings window's own controller; tests use a stand-in.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QUndoStack;
class QWidget;

namespace zorvan::shell {
class AppViewModel;
}

namespace zorvan::desktop {

class ActivationState;

class SettingsWindow {
 public:
  virtual ~SettingsWindow() = default;

  // Shows the window at the provider's pane (none or an unknown one: the pane it shows), makes
  // the application regular and brings the window to the front.
  virtual void show(const std::optional<QString>& providerID) = 0;
  // The window while it exists; nullptr once it is gone.
  virtual QWidget* window() const = 0;
  // The window's undo stack, which the Edit menu's Undo runs when no focused field can undo;
  // nullptr when the window has none.
  virtual QUndoStack* undoStack() const = 0;
  // Called once, from the event loop, after the window has closed for good.
  virtual void setOnDidClose(std::function<void()> onDidClose) = 0;
};

// Makes the controller for the view model (which outlives it); the activation policy is the one
// the controller sets. None: this build has no settings window.
using SettingsFactory = std::function<std::unique_ptr<SettingsWindow>(shell::AppViewModel& model,
                                                                      ActivationState& activation)>;

}  // namespace zorvan::desktop
