#pragma once

// The settings window and everything that outlives a redraw of it: the selected pane with its
// history, the sidebar width setting and the window title.
//
// Construction makes the window (not shown): 880×620 client area; closing only hides it; the
// title is the selected pane's title; minimum size kSettingsMinimumSize; the root SettingsView;
// the frame restored from the preference kFrameKey, else centred on the screen; from then on
// every move and resize is stored there (once the frame has been still for kFrameSaveDelay, or at
// once when the window closes or the controller goes). The title follows the selected pane and the
// UI language through queued updates (the next event-loop turn after the change, and once right
// after construction).
//
// show(providerId):
//   1. an identifier of the provider catalog selects its check's pane (an identifier already
//      selected changes nothing; an unknown one, or none, keeps the pane);
//   2. the activation policy becomes regular; "settings.open" {mode: the policy read back};
//   3. the application icon is installed;
//   4. the window is shown, un-minimised, raised and activated, and grown to its minimum;
//   5. the appearance manager applies the chosen appearance.
// A controller whose window was closed for good builds its view and title updates anew first.
//
// Closing the window schedules, for the next event-loop turn, with the controller held weakly:
// unless the window is visible again by then (shown again meanwhile) or was already closed, the
// title updates stop, the SettingsView is deleted, the activation policy becomes accessory,
// "settings.close" {mode: the policy read back} is logged, and onDidClose is called. onDidClose
// runs inside the controller's own call: a creator that drops the controller there deletes it
// with deleteLater(), never directly.
//
// Not built here, since neither exists for a Qt window on Linux: a transparent or unified
// titlebar (the window manager draws the titlebar outside the client area), and a collection
// behaviour that moves the window to the active workspace (X11 maps a shown window on the
// current desktop anyway).
//
// Main thread only. Everything in Dependencies must outlive the controller.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/settings/logic/SettingsSelection.h"
#include "app/settings/logic/SidebarScanState.h"
#include "app/settings/logic/SidebarWidth.h"
#include "app/settings/window/SettingsView.h"
#include "app/settings/window/SettingsWindow.h"
#include "app/settings/window/SettingsWindowHost.h"

namespace zorvan::contracts {
class AppLogger;
}

namespace zorvan::shell {
class AppIcon;
class AppViewModel;
class AppearanceManager;
class LaunchAtLoginManager;
class LocalizationManager;
class NativeUpdateController;
class Preferences;
class UrlOpener;
}  // namespace zorvan::shell

namespace zorvan::settings {

class SettingsWindowController final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kFrameKey = "ZorvanSettingsWindow";
  static constexpr QSize kInitialSize{880, 620};
  // How long the frame must stay still before it is stored (closing the window or destroying
  // the controller stores a pending frame at once).
  static constexpr std::chrono::milliseconds kFrameSaveDelay{300};

  struct Dependencies {
    shell::AppViewModel& model;
    // The selected pane, the sidebar width and the window frame are kept here.
    shell::Preferences& preferences;
    shell::LocalizationManager& l10n;
    shell::AppearanceManager& appearance;
    shell::LaunchAtLoginManager& login;
    shell::NativeUpdateController& updater;
    shell::UrlOpener& opener;
    shell::AppIcon& icon;
    contracts::AppLogger& logger;
    SettingsWindowHost& host;
    // The desktop's reduce-motion setting as it is now; empty: never reduced.
    std::function<bool()> reduceMotion = {};
  };

  // The application's shared managers, preferences, icon and logger around `model`.
  static Dependencies sharedDependencies(shell::AppViewModel& model, shell::UrlOpener& opener,
                                         SettingsWindowHost& host,
                                         std::function<bool()> reduceMotion);

  explicit SettingsWindowController(Dependencies dependencies, QObject* parent = nullptr);
  ~SettingsWindowController() override;

  void show(const std::optional<QString>& providerId = std::nullopt);

  // Called after the window has closed for good.
  std::function<void()> onDidClose;

  SettingsWindow& window() const { return *m_window; }
  SettingsSelection& selection() { return m_selection; }
  // nullptr once the window has closed for good.
  SettingsView* view() const { return m_view; }
  // The window's undo stack (the check order's changes), for the application's Undo command;
  // nullptr once the window has closed for good.
  QUndoStack* undoStack() const { return m_view != nullptr ? &m_view->undoStack() : nullptr; }

 private:
  void attach();
  void updateTitle();
  void finishClosing();
  void saveFrame();
  void flushFrame();
  void logPolicy(const char* event);

  Dependencies m_dependencies;
  SettingsSelection m_selection;
  SidebarWidthSetting m_sidebarWidth;
  std::unique_ptr<SidebarScanState> m_scan;
  std::unique_ptr<SettingsWindow> m_window;
  QPointer<SettingsView> m_view;
  QTimer m_frameSave;
  QMetaObject::Connection m_titlePane;
  QMetaObject::Connection m_titleLanguage;
};

}  // namespace zorvan::settings
