/*
 * Drives the tray item, the popover, the panel window and the settings window from one controller
 * that also filters every application event. Model, language and appearance signals feed one
 * coalesced icon redraw. Tray clicks go through clicked() to the context menu or the popover.
 * Closed popovers and panel windows are parked in m_closed and deleted on a queued pass. The
 * settings controller is made on demand and dropped on a later pass once its window has closed.
 * The menus are rebuilt on each language change and attached as actions to the settings window,
 * while the event filter handles Ctrl+Z overrides, Escape and outside presses.
 */
#include "app/desktop/MenuBarController.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include "app/desktop/PopoverPlacement.h"
#include "app/desktop/TextFieldFocus.h"
#include "app/settings/logic/PlainText.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::desktop {
namespace {

// A click that reaches the icon this soon after the popover closed is the press that closed it.
constexpr std::chrono::milliseconds kClosingClick{300};

// claimsUndo() compares each ShortcutOverride against this sequence, and the Edit menu's Undo is
// bound to it, so both use the same keys.
const QKeySequence kUndoKeys(Qt::CTRL | Qt::Key_Z);

}  // namespace

MenuBarController::MenuBarController(shell::AppViewModel& model, Services services, QObject* parent)
    : QObject(parent),
      m_model(model),
      m_services(std::move(services)),
      m_item(std::make_unique<QSystemTrayIcon>()),
      m_iconUpdate([this] { updateIcon(); }) {
  m_item->setObjectName(QStringLiteral("zorvan-menu-bar"));

  QPointer<MenuBarController> self(this);
  // The handler lives on the model, which outlives the controller; the QPointer turns a call after
  // destruction into nothing, and the destructor also clears it.
  m_model.openSettingsHandler = [self](const std::optional<QString>& pane) {
    if (self) self->openSettings(pane);
  };

  buildMainMenu();

  connect(m_item.get(), &QSystemTrayIcon::activated, this, &MenuBarController::clicked);

  // Each connection is kept so the destructor can cut it. All five triggers share one coalesced
  // redraw, so a burst of changes draws once.
  m_observations.push_back(connect(&m_model, &shell::AppViewModel::snapshotChanged, this,
                                   &MenuBarController::scheduleIconUpdate));
  m_observations.push_back(connect(&m_model, &shell::AppViewModel::failureChanged, this,
                                   &MenuBarController::scheduleIconUpdate));
  // Queued: the language's other observers (the settings window among them) go first.
  m_observations.push_back(connect(
      &m_services.localization, &shell::LocalizationManager::languageChanged, this,
      [this] {
        // The menus are rebuilt because their titles come from the language; buildMainMenu()
        // deletes the old actions itself.
        buildMainMenu();
        scheduleIconUpdate();
      },
      Qt::QueuedConnection));
  m_observations.push_back(connect(&m_services.appearance, &shell::AppearanceManager::modeChanged,
                                   this, &MenuBarController::scheduleIconUpdate));
  m_observations.push_back(connect(&m_services.appearance,
                                   &shell::AppearanceManager::colorSchemeChanged, this,
                                   &MenuBarController::scheduleIconUpdate));

  // Filtering at application level lets the popover's Hide, Escape, left presses and Ctrl+Z
  // overrides reach eventFilter() whatever widget they target.
  qApp->installEventFilter(this);

  // Drawn at once rather than scheduled, so the item has an icon when it is first shown.
  updateIcon();
  m_item->show();
  // The grace wait starts only here, so trayGraceEnded(), and with it reportNoTray, runs at most
  // once. reopen() reads m_trayWait.pending() to tell whether the wait is still running.
  if (!m_services.trayAvailable()) {
    m_trayWait = m_services.scheduler.after(kTrayGrace, [this] { trayGraceEnded(); });
  }
}

MenuBarController::~MenuBarController() {
  // The filter and the connections go first, so no event or signal reaches the controller while
  // its members are being torn down.
  qApp->removeEventFilter(this);
  for (const auto& observation : m_observations) disconnect(observation);
  m_model.openSettingsHandler = nullptr;
  // The panel and the settings window read the model: both go now, while it still exists.
  delete m_popover.data();
  delete m_panelWindow.data();
  // Closed ones too: a pass may not have come since they closed.
  for (const QPointer<QWidget>& closed : m_closed) delete closed.data();
  // The context menu has no parent, so one still showing is deleted here; a QPointer already
  // cleared by deleteLater makes this a no-op.
  delete m_contextMenu.data();
  m_settings.reset();
  // The actions have the controller as parent but are deleted here explicitly, together with the
  // parentless menus that hold them.
  for (QAction* action : m_mainActions) delete action;
  for (QMenu* menu : m_mainMenus) delete menu;
}

bool MenuBarController::settingsWindowOpen() const {
  return m_settings != nullptr && m_settings->window() != nullptr;
}

// ---- Tray item --------------------------------------------------------------------------------

void MenuBarController::updateIcon() {
  // The key pairs the tier derived from snapshot and failure with the colour scheme. For example,
  // a snapshot change that keeps the same tier and scheme sets no new icon.
  const TrayDrawingKey key{trayTier(m_model.snapshot(), m_model.failure()),
                           m_services.appearance.colorScheme()};
  if (!m_lastDrawing || *m_lastDrawing != key) {
    m_lastDrawing = key;
    m_item->setIcon(trayIcon(key));
  }
  const QString toolTip = trayToolTip(m_model.snapshot(), m_services.localization.language());
  if (m_lastToolTip != toolTip) {
    m_lastToolTip = toolTip;
    // While the popover shows, the tooltip stays empty but the new text is still remembered, and
    // popoverDidClose() restores it.
    m_item->setToolTip(m_popover ? QString() : toolTip);
  }
}

void MenuBarController::clicked(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Context) {
    showContextMenu();
    return;
  }
  if (m_popover && m_popover->isVisible()) {
    closePopover();
    return;
  }
  // For example, the popover closes at t and the icon click arrives at t+120 ms: that is under 300
  // ms, so nothing opens; at t+400 ms the panel opens. Before any close the optional is empty and
  // the panel opens.
  if (m_popoverClosedAt && m_services.now() - *m_popoverClosedAt < kClosingClick) return;
  openPanel();
}

void MenuBarController::showContextMenu() {
  m_services.logger.event("app.context", {});
  // Only one context menu exists at a time, so one still showing is deleted before the new one is
  // built.
  delete m_contextMenu.data();
  const contracts::AppLanguage language = m_services.localization.language();
  auto* menu = new QMenu();
  menu->setObjectName(QStringLiteral("app-context"));
  QAction* settingsAction = menu->addAction(
      settings::withoutMnemonic(shell::SettingsStrings::text("settings", language)));
  settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  connect(settingsAction, &QAction::triggered, this, [this] { openSettings(); });
  menu->addSeparator();
  QAction* quitAction =
      menu->addAction(settings::withoutMnemonic(shell::SettingsStrings::text("quit", language)));
  quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quitAction, &QAction::triggered, this, &MenuBarController::quitFromMenuBar);
  // Gone once dismissed: the next click on the icon reaches clicked() again.
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  m_contextMenu = menu;
  // popup() returns at once; the menu lives on, reachable through m_contextMenu, until aboutToHide
  // schedules its deletion.
  menu->popup(QCursor::pos());
}

// ---- Popover ----------------------------------------------------------------------------------

QRect MenuBarController::placement() const {
  const QSize size(kPopoverWidth, kPopoverHeight);
  const QRect icon = m_item->geometry();
  const QPoint pointer = QCursor::pos();
  // When the tray gives no valid icon geometry, the pointer position picks the screen instead.
  const QPoint anchor = icon.isValid() ? icon.center() : pointer;
  QScreen* screen = QGuiApplication::screenAt(anchor);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // With no screen at all, the available area is just the popover's size at the origin, so a
  // position is still computed.
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(), size);
  return QRect(popoverPosition(icon, pointer, available, size), size);
}

void MenuBarController::openPanel() {
  m_services.logger.event("app.panel", {});
  // The model is told on every open, including when an existing popover is only raised.
  m_model.panelOpened();
  if (m_popover) {
    m_popover->raise();
    m_popover->activateWindow();
    return;
  }

  // A popup: no taskbar entry, and Qt closes it on a press outside.
  auto* popover = new QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint);
  popover->setObjectName(QStringLiteral("zorvan-popover"));
  popover->setAccessibleName(QStringLiteral("Zorvan"));
  popover->setFixedSize(kPopoverWidth, kPopoverHeight);
  auto* layout = new QVBoxLayout(popover);
  layout->setContentsMargins(0, 0, 0, 0);
  // The panel passes from the unique_ptr into the popover's layout, so deleting the popover
  // deletes the panel and the QPointer m_panel becomes null.
  std::unique_ptr<QWidget> panel = m_services.makePanel(m_model);
  m_panel = panel.get();
  layout->addWidget(panel.release());
  m_popover = popover;

  // Registered before apply(), so the new popover gets the current appearance.
  m_services.appearance.registerPopover(popover);
  m_services.appearance.apply();
  m_item->setToolTip(QString());

  // Geometry is set before show(), so the popup appears in its place.
  popover->setGeometry(placement());
  popover->show();
  popover->activateWindow();
  // A popup is outside the accessibility tree: the keyboard starts on the panel's first control.
  for (QWidget* child : m_panel->findChildren<QWidget*>()) {
    if ((child->focusPolicy() & Qt::TabFocus) != 0 && child->isEnabled() &&
        child->isVisibleTo(popover)) {
      child->setFocus(Qt::PopupFocusReason);
      return;
    }
  }
  m_panel->setFocus(Qt::PopupFocusReason);
}

void MenuBarController::closePopover() {
  // Only a visible popover is closed. The Hide that follows reaches eventFilter(), which runs
  // popoverDidClose().
  if (m_popover && m_popover->isVisible()) m_popover->close();
}

void MenuBarController::popoverDidClose() {
  m_item->setToolTip(m_lastToolTip.value_or(QString()));
  // clicked() uses this time to ignore the icon press that caused this close.
  m_popoverClosedAt = m_services.now();
  QFrame* old = m_popover;
  // The pointers are cleared before the queued deletion, so an openPanel() in the meantime builds
  // a new popover instead of raising the closing one.
  m_popover = nullptr;
  m_panel = nullptr;
  // Not inside the popup's own hide.
  deleteOnNextPass(old);
}

void MenuBarController::deleteOnNextPass(QWidget* closed) {
  // Kept in m_closed so the destructor can delete the widget if the queued pass has not run.
  m_closed.emplace_back(closed);
  QMetaObject::invokeMethod(
      this,
      [this, closed = QPointer<QWidget>(closed)] {
        // Deleting through the QPointer does nothing when the widget is already gone; the erase
        // then drops every entry that has gone, not only this one.
        delete closed.data();
        std::erase_if(m_closed, [](const QPointer<QWidget>& widget) { return widget.isNull(); });
        m_services.relieveMemory();
      },
      Qt::QueuedConnection);
}

// ---- The panel's own window -------------------------------------------------------------------

void MenuBarController::openPanelWindow() {
  m_services.logger.event("app.panel", {});
  m_model.panelOpened();
  if (!m_panelWindow) {
    auto* window = new PanelWindow(m_services.makePanel(m_model));
    // Only the window that is still current clears m_panelWindow and is queued for deletion.
    connect(window, &PanelWindow::closed, this, [this, window] {
      if (m_panelWindow != window) return;
      m_panelWindow = nullptr;
      // Not inside the window's own close.
      deleteOnNextPass(window);
    });
    m_panelWindow = window;
  }
  m_panelWindow->show();
  m_panelWindow->raise();
  m_panelWindow->activateWindow();
  // Applied after showing, so both a newly made window and a raised one get the current
  // appearance.
  m_services.appearance.apply();
}

void MenuBarController::trayGraceEnded() {
  // Only the tray of this moment counts: one that came and went during the wait holds no icon.
  if (m_services.trayAvailable()) return;
  m_services.reportNoTray();
  openPanelWindow();
  // Another launch during the wait asked for the settings window: it keeps the front.
  if (QWidget* window = m_settings ? m_settings->window() : nullptr;
      window != nullptr && window->isVisible()) {
    window->raise();
    window->activateWindow();
  }
}

void MenuBarController::reopen() {
  // A pending wait or a tray now present keeps the panel window shut. When it does open, it opens
  // first, so the settings window shown after it lies in front.
  if (!m_trayWait.pending() && !m_services.trayAvailable()) openPanelWindow();
  openSettings();
}

// ---- Settings window --------------------------------------------------------------------------

void MenuBarController::openSettings(const std::optional<QString>& pane) {
  closePopover();
  if (!m_settings) {
    // Without a factory, or when it makes nothing, no settings window shows and no actions are
    // installed.
    if (!m_services.makeSettings) return;
    m_settings = m_services.makeSettings(m_model, m_services.activation);
    if (!m_settings) return;
    SettingsWindow* made = m_settings.get();
    QPointer<MenuBarController> self(this);
    // The callback holds the controller weakly and the window by raw pointer. Comparing made with
    // m_settings later keeps an old callback from resetting a newer controller.
    m_settings->setOnDidClose([self, made] {
      if (!self) return;
      // Dropped on a later pass, never inside the controller's own call; a window shown again
      // meanwhile stays.
      QMetaObject::invokeMethod(
          self,
          [self, made] {
            if (!self || self->m_settings.get() != made) return;
            if (QWidget* window = made->window(); window != nullptr && window->isVisible()) return;
            self->m_settings.reset();
            self->m_services.releaseSettingsIcons();
            self->m_services.relieveMemory();
          },
          Qt::QueuedConnection);
    });
  }
  // Called on each open because a newly made window has none of the actions yet; already-installed
  // actions are skipped.
  installMainMenu();
  m_settings->show(pane);
}

void MenuBarController::closeSettingsWindow() {
  if (!settingsWindowOpen()) return;
  m_settings->window()->close();
}

void MenuBarController::closeSettingsFromAppMenu() {
  if (settingsWindowOpen()) {
    closeSettingsWindow();
  } else {
    // With no settings window to close, this quit item does not quit: it returns the activation
    // policy to accessory.
    m_services.activation.setPolicy(ActivationPolicy::accessory);
  }
}

void MenuBarController::quitFromMenuBar() {
  m_services.quitFlag.set();
  m_services.requestQuit();
}

void MenuBarController::refresh() {
  // Queued, so the scan runs on a later pass instead of inside the caller's own handling, with
  // empty braces as the first argument and the reason "manual".
  QMetaObject::invokeMethod(
      this, [this] { m_model.runScan({}, "manual"); }, Qt::QueuedConnection);
}

// ---- Main menu --------------------------------------------------------------------------------

void MenuBarController::buildMainMenu() {
  // Deleting a QAction also removes it from the settings window's action list, so
  // installMainMenu() later adds the new ones without duplicates.
  for (QAction* action : m_mainActions) delete action;
  for (QMenu* menu : m_mainMenus) delete menu;
  m_mainActions.clear();
  m_mainMenus.clear();

  const contracts::AppLanguage language = m_services.localization.language();
  // Each action is made a child of the controller, bound to its keys and callback, and recorded in
  // m_mainActions, both for deletion and for installation on the settings window.
  auto add = [this](QMenu* menu, const QString& title, QKeySequence keys,
                    std::function<void()> run) {
    auto* action = new QAction(title, this);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    menu->addAction(action);
    m_mainActions.push_back(action);
  };

  auto* application = new QMenu(QStringLiteral("Zorvan"));
  add(application, QStringLiteral("Zorvan"), QKeySequence(Qt::CTRL | Qt::Key_0),
      [this] { openPanel(); });
  add(application, settings::withoutMnemonic(shell::SettingsStrings::text("settings", language)),
      QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { openSettings(); });
  application->addSeparator();
  add(application, settings::withoutMnemonic(shell::SettingsStrings::text("quit", language)),
      QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { closeSettingsFromAppMenu(); });

  // The standard editing commands act on whichever text field has the focus; their titles stay
  // English. Undo is the window's one Undo: the focused field's typing, else the window's stack.
  auto* edit = new QMenu(QStringLiteral("Edit"));
  add(edit, QStringLiteral("Undo"), kUndoKeys, [this] { undo(); });
  const struct {
    const char* title;
    QKeySequence keys;
    const char* slot;
  } editing[] = {
      {"Cut", QKeySequence(Qt::CTRL | Qt::Key_X), "cut"},
      {"Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "copy"},
      {"Paste", QKeySequence(Qt::CTRL | Qt::Key_V), "paste"},
      {"Select All", QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll"},
  };
  for (const auto& item : editing) {
    // Each command is invoked by slot name on the focused window's text field; when there is no
    // focus or no text field, nothing happens.
    add(edit, QString::fromLatin1(item.title), item.keys, [slot = item.slot] {
      QWidget* focus = QApplication::focusWidget();
      if (QWidget* field = focus != nullptr ? focusedTextField(focus->window()) : nullptr) {
        QMetaObject::invokeMethod(field, slot);
      }
    });
  }
  m_mainMenus = {application, edit};
  // Installed at once, so a settings window that already exists gets the rebuilt actions.
  installMainMenu();
}

void MenuBarController::undo() {
  QWidget* focus = QApplication::focusWidget();
  // With no focus widget, the active window stands in, so Undo can still reach the settings
  // window's stack.
  QWidget* window = focus != nullptr ? focus->window() : QApplication::activeWindow();
  // Typing in the focused field wins while that field can undo. Only otherwise does the settings
  // stack undo, and in any other window Undo does nothing.
  if (QWidget* field = focusedTextField(window); field != nullptr && canUndoTyping(field)) {
    QMetaObject::invokeMethod(field, "undo");
    return;
  }
  if (isSettingsWindow(window)) {
    if (QUndoStack* stack = m_settings->undoStack()) stack->undo();
  }
}

void MenuBarController::installMainMenu() {
  QWidget* window = m_settings ? m_settings->window() : nullptr;
  if (window == nullptr) return;
  for (QAction* action : m_mainActions) {
    // The contains check keeps repeated installs from adding the same action twice.
    if (!window->actions().contains(action)) window->addAction(action);
  }
}

// ---- Escape and outside clicks ----------------------------------------------------------------

bool MenuBarController::eventFilter(QObject* watched, QEvent* event) {
  // The popover's Hide is its one close signal, whatever closed it; the event still passes on
  // unchanged.
  if (watched == m_popover.data() && event->type() == QEvent::Hide) {
    popoverDidClose();
    return false;
  }
  // Only widget targets go further, since the handlers below cast the target to QWidget.
  if (!watched->isWidgetType()) return false;
  // Ignoring the override while filtering it out stops the field from taking Ctrl+Z as its own
  // key, so the shortcut reaches the window's Undo action.
  if (event->type() == QEvent::ShortcutOverride && claimsUndo(watched, event)) {
    // Not the field's own: the Edit menu's Undo decides, the field first.
    event->ignore();
    return true;
  }
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    return handleEscape(watched);
  }
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    // Only left presses can end editing, and the press is never consumed.
    if (press->button() == Qt::LeftButton) handleOutsideClick(watched, press->globalPosition());
  }
  return false;
}

bool MenuBarController::claimsUndo(QObject* watched, QEvent* event) const {
  // Only the exact Ctrl+Z combination counts; Ctrl+Shift+Z, for example, differs and stays with
  // the field.
  if (QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()) != kUndoKeys) return false;
  QWidget* window = static_cast<QWidget*>(watched)->window();
  // Claimed only in the settings window, which holds the Undo action, and only while a text field
  // there has the focus; other windows keep their own Ctrl+Z.
  return isSettingsWindow(window) && focusedTextField(window) != nullptr;
}

bool MenuBarController::isSettingsWindow(const QWidget* window) const {
  return m_settings && window != nullptr && window == m_settings->window();
}

bool MenuBarController::handleEscape(QObject* watched) {
  QWidget* window = static_cast<QWidget*>(watched)->window();
  // A selection is required: Escape in a field without one falls through to close the popover or
  // pass on.
  if (QWidget* field = focusedTextField(window); field != nullptr && hasTextSelection(field)) {
    endTextEditing(field);
    return true;
  }
  if (m_popover && m_popover->isVisible()) {
    closePopover();
    return true;
  }
  return false;
}

void MenuBarController::handleOutsideClick(QObject* watched, const QPointF& globalPosition) {
  QWidget* window = static_cast<QWidget*>(watched)->window();
  QWidget* field = focusedTextField(window);
  if (field == nullptr) return;
  // The press is mapped into the window to find the widget under it; a press on the field or on
  // one of its descendants keeps editing going.
  QWidget* hit = window->childAt(window->mapFromGlobal(globalPosition.toPoint()));
  if (hit != nullptr && (hit == field || field->isAncestorOf(hit))) return;
  endTextEditing(field);
}

}  // namespace zorvan::desktop
