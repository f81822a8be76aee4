// Everything the user sees of the application outside its windows: the tray item with its shield
// and tooltip, the popover that holds the main panel, the tray's context menu, the application's
// menu actions (installed as the settings window's shortcuts), the Escape and outside-click
// handlers, and the settings window made on demand.
//
// Tray item (QSystemTrayIcon, object name "zorvan-menu-bar"): drawn once at construction and then
// at most once per event-loop pass after any of snapshot, failure, language, appearance mode or
// colour scheme changed (TrayIcon.h); the icon is replaced only when its drawing key changes and
// the tooltip only when its text changes. The tooltip is absent while the popover shows and the
// newest text comes back when it closes.
// Clicks: the context click logs "app.context" and shows the menu "settings" / "quit" at the
// pointer, never the panel; any other click opens the popover, or closes it when it shows. The
// click that closes the popover from outside (the press on the icon) does not reopen it.
//
// openPanel(): "app.panel", the model's panelOpened(), then a new frameless Qt::Popup of 360 x 530
// without taskbar entry around a new panel (the factory), placed by PopoverPlacement.h, appearance
// applied, keyboard focus in the panel. When the popover closes (any way) the tooltip comes back,
// the popover and its panel are deleted, and memory is handed back on the next pass.
// openSettings(pane): the popover closed, the settings controller made through the factory (or
// reused), then shown at the pane; when its window has closed the controller is dropped, the
// settings icons released and memory handed back.
// closeSettingsFromAppMenu(): closes the settings window, or returns to the accessory policy.
// quitFromMenuBar(): sets the quit flag and asks the application to quit.
// refresh(): a "manual" scan of all sources.
// reopen() (another launch): openSettings().
//
// The tray item is shown at construction whether or not the desktop has a system tray: Qt docks
// it when a tray appears, at any time. Without a tray at construction (Services::trayAvailable),
// the controller waits kTrayGrace on Services::scheduler, since a login session starts the panel
// that holds the tray alongside the application; nothing else happens while it waits, however
// often a tray comes and goes. When the grace ends with a tray, nothing shows but the icon. When
// it ends without one, Services::reportNoTray is called, once, and the panel shows in an ordinary
// window (PanelWindow.h), behind the settings window when that shows.
// reopen() opens the panel's window too (before the settings window, which stays in front), but
// only once there is no wait (it ended, or a tray was there at construction) and the desktop has
// no tray at that moment: during the grace another launch shows the settings window alone, and
// after a tray appeared the icon is the way to the panel.
// openPanelWindow() logs "app.panel" and tells the model as openPanel() does, then shows the
// window with a new panel, or raises the one that shows. Closing the window hides it; on the next
// pass it and its panel are deleted and memory is handed back.
//
// Undo (Ctrl+Z, the Edit menu's, always enabled) is the only Undo of the settings window: it
// undoes typing in the focused text field when that field can undo, else it runs the settings
// window's undo stack (the check order). A text field of that window never takes Ctrl+Z for
// itself, so the command decides in that order.
//
// Escape (application-wide): a focused text field with a selection loses the selection and the
// focus (the key is consumed); else an open popover closes (consumed); else the key passes on.
// A left press in a window whose focus is in a text field, outside that field, ends the field's
// editing; the press always passes on.
//
// Main thread only, inside a QApplication; everything given must outlive the controller. When the
// controller goes, a wait still pending is cancelled, and a popover or panel window that closed
// since the last pass is deleted with it, while the model its panel reads still exists.
#pragma once

#include <QFrame>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/desktop/ActivationState.h"
#include "app/desktop/CoalescedCall.h"
#include "app/desktop/PanelWindow.h"
#include "app/desktop/SettingsWindow.h"
#include "app/desktop/TrayIcon.h"
#include "app/shell/managers/AppearanceManager.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/monitors/Scheduler.h"
#include "app/shell/runtime/QuitFlag.h"
#include "app/shell/viewmodel/AppViewModel.h"
#include "contracts/AppLogger.h"

class QAction;

namespace zorvan::desktop {

inline constexpr int kPopoverWidth = 360;
inline constexpr int kPopoverHeight = 530;
// How long a launch without a system tray waits for one before the panel gets a window. The
// panel that holds the tray starts alongside the login's autostart entries and is up within a
// second or two even on a slow disk; tray applications commonly give it a few seconds. Longer
// would keep a user of a desktop that has no tray waiting on an empty screen.
inline constexpr std::chrono::milliseconds kTrayGrace{5000};

class MenuBarController final : public QObject {
  Q_OBJECT

 public:
  using PanelFactory = std::function<std::unique_ptr<QWidget>(shell::AppViewModel& model)>;

  struct Services {
    contracts::AppLogger& logger;
    shell::LocalizationManager& localization;
    shell::AppearanceManager& appearance;
    shell::QuitFlag& quitFlag;
    ActivationState& activation;
    // Times the wait for a tray that starts after the application.
    shell::Scheduler& scheduler;
    PanelFactory makePanel;
    // None, or one that makes nothing: no settings window.
    SettingsFactory makeSettings;
    std::function<void()> releaseSettingsIcons = [] {};
    std::function<void()> relieveMemory = [] {};
    std::function<void()> requestQuit = [] {};
    // The monotonic clock that tells the press which closed the popover from a later click.
    std::function<std::chrono::steady_clock::time_point()> now = [] {
      return std::chrono::steady_clock::now();
    };
    // Whether the desktop has a system tray now (QSystemTrayIcon::isSystemTrayAvailable()).
    std::function<bool()> trayAvailable = [] { return true; };
    // Told once when the wait ends without a tray, just before the panel's window opens.
    std::function<void()> reportNoTray = [] {};
  };

  // Shows the tray item. The model is held for the controller's life and must outlive it.
  MenuBarController(shell::AppViewModel& model, Services services, QObject* parent = nullptr);
  ~MenuBarController() override;
  MenuBarController(const MenuBarController&) = delete;
  MenuBarController& operator=(const MenuBarController&) = delete;

  shell::AppViewModel& model() const { return m_model; }
  QSystemTrayIcon& trayItem() { return *m_item; }
  // The popover and its panel while shown; nullptr otherwise.
  QWidget* popover() const { return m_popover; }
  QWidget* panel() const { return m_panel; }
  // The panel's own window while it exists (only on a desktop without a tray, see above); nullptr
  // otherwise.
  QWidget* panelWindow() const { return m_panelWindow; }
  SettingsWindow* settings() const { return m_settings.get(); }
  bool settingsWindowOpen() const;
  // The application menu (panel, settings, close settings) and the Edit menu, in that order.
  const std::vector<QMenu*>& mainMenus() const { return m_mainMenus; }
  // The context menu while it shows.
  QMenu* contextMenu() const { return m_contextMenu; }

  void clicked(QSystemTrayIcon::ActivationReason reason);
  void openPanel();
  void closePopover();
  void openPanelWindow();
  void openSettings(const std::optional<QString>& pane = std::nullopt);
  void closeSettingsWindow();
  void refresh();
  void closeSettingsFromAppMenu();
  void quitFromMenuBar();
  void reopen();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scheduleIconUpdate() { m_iconUpdate.schedule(); }
  void updateIcon();
  void showContextMenu();
  void popoverDidClose();
  // Deletes a closed popover or panel window (with its panel) on the next pass, then hands memory
  // back; the controller's destruction deletes it when that pass has not come yet.
  void deleteOnNextPass(QWidget* closed);
  void trayGraceEnded();
  void buildMainMenu();
  void installMainMenu();
  void undo();
  // Whether a shortcut-override `event` is the Undo key for a text field in a window that holds
  // the Edit menu's Undo.
  bool claimsUndo(QObject* watched, QEvent* event) const;
  // Whether `window` is the settings window, the one window that holds the main menu's actions.
  bool isSettingsWindow(const QWidget* window) const;
  bool handleEscape(QObject* watched);
  void handleOutsideClick(QObject* watched, const QPointF& globalPosition);
  QRect placement() const;

  shell::AppViewModel& m_model;
  Services m_services;
  std::unique_ptr<QSystemTrayIcon> m_item;
  QPointer<QFrame> m_popover;
  QPointer<QWidget> m_panel;
  QPointer<PanelWindow> m_panelWindow;
  // Closed popovers and panel windows that wait for the next pass to be deleted.
  std::vector<QPointer<QWidget>> m_closed;
  std::unique_ptr<SettingsWindow> m_settings;
  std::vector<QMetaObject::Connection> m_observations;
  std::vector<QMenu*> m_mainMenus;
  std::vector<QAction*> m_mainActions;
  QPointer<QMenu> m_contextMenu;
  CoalescedCall m_iconUpdate;
  std::optional<TrayDrawingKey> m_lastDrawing;
  std::optional<QString> m_lastToolTip;
  // When the popover last closed: the press on the icon that closed it arrives as a click just
  // after, and must not open it again.
  std::optional<std::chrono::steady_clock::time_point> m_popoverClosedAt;
  // The end of the wait for a tray, pending while the controller waits.
  shell::ScheduledCall m_trayWait;
};

}  // namespace zorvan::desktop
