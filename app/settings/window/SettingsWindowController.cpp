#include "app/settings/window/SettingsWindowController.h"

#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "app/settings/window/AppViewModelSidebarScanState.h"
#include "app/shell/icons/AppIcon.h"
#include "app/shell/installation/LaunchAtLoginManager.h"
#include "app/shell/installation/NativeUpdateController.h"
#include "app/shell/managers/AppearanceManager.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/preferences/Provider.h"
#include "app/shell/preferences/SettingsPreferences.h"
#include "app/shell/viewmodel/AppViewModel.h"
#include "contracts/AppLogger.h"

namespace zorvan::settings {
namespace {

QSet<QString> catalogIds() {
  const QStringList& ids = shell::defaultProviderIds();
  return QSet<QString>(ids.begin(), ids.end());
}

}  // namespace

SettingsWindowController::Dependencies SettingsWindowController::sharedDependencies(
    shell::AppViewModel& model, shell::UrlOpener& opener, SettingsWindowHost& host,
    std::function<bool()> reduceMotion) {
  return {model,
          shell::userPreferences(),
          shell::LocalizationManager::shared(),
          shell::AppearanceManager::shared(),
          shell::LaunchAtLoginManager::shared(),
          shell::NativeUpdateController::shared(),
          opener,
          shell::AppIcon::shared(),
          contracts::AppLogger::shared(),
          host,
          std::move(reduceMotion)};
}

SettingsWindowController::SettingsWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_dependencies(dependencies),
      m_selection(dependencies.preferences, catalogIds()),
      m_sidebarWidth(dependencies.preferences),
      m_scan(std::make_unique<AppViewModelSidebarScanState>(dependencies.model)),
      m_window(std::make_unique<SettingsWindow>()) {
  m_window->resize(kInitialSize);
  m_window->setWindowTitle(settingsPaneTitle(m_selection.pane(), m_dependencies.l10n.language()));
  enforceSettingsMinimumSize(*m_window);
  auto* layout = new QVBoxLayout(m_window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  attach();

  restoreSettingsFrame(*m_window, m_dependencies.preferences, kFrameKey);
  // Every preference write reaches the disk, and a drag moves or resizes the window on every
  // pointer step: store the frame once it has settled.
  m_frameSave.setSingleShot(true);
  m_frameSave.setInterval(kFrameSaveDelay);
  connect(&m_frameSave, &QTimer::timeout, this, &SettingsWindowController::saveFrame);
  connect(m_window.get(), &SettingsWindow::frameChanged, &m_frameSave, qOverload<>(&QTimer::start));
  connect(m_window.get(), &SettingsWindow::closed, this, [this] {
    flushFrame();
    // After the close has taken effect, and after anything that shows the window again within
    // the same turn.
    QTimer::singleShot(0, this, &SettingsWindowController::finishClosing);
  });
}

SettingsWindowController::~SettingsWindowController() {
  flushFrame();
  // The window's views refer to the selection and the settings: they go first.
  m_window.reset();
}

void SettingsWindowController::saveFrame() {
  m_frameSave.stop();
  saveSettingsFrame(*m_window, m_dependencies.preferences, kFrameKey);
}

void SettingsWindowController::flushFrame() {
  if (m_frameSave.isActive()) saveFrame();
}

void SettingsWindowController::attach() {
  m_view = new SettingsView(
      {.model = m_dependencies.model,
       .settings = m_dependencies.model.providerSettings(),
       .selection = m_selection,
       .l10n = m_dependencies.l10n,
       .appearance = m_dependencies.appearance,
       .login = m_dependencies.login,
       .updater = m_dependencies.updater,
       .opener = m_dependencies.opener,
       .sidebarWidth = m_sidebarWidth,
       .scan = *m_scan,
       .sidebarIcon = [icon = &m_dependencies.icon] { return icon->sidebarIcon(); },
       .appIcon = [icon = &m_dependencies.icon] { return icon->settingsAppIcon(); },
       .logFolder = [logger = &m_dependencies.logger] { return logger->logDirectory(); },
       .reduceMotion = m_dependencies.reduceMotion},
      m_window.get());
  m_window->layout()->addWidget(m_view);

  m_titlePane = connect(&m_selection, &SettingsSelection::paneChanged, this,
                        &SettingsWindowController::updateTitle, Qt::QueuedConnection);
  m_titleLanguage = connect(&m_dependencies.l10n, &shell::LocalizationManager::languageChanged,
                            this, &SettingsWindowController::updateTitle, Qt::QueuedConnection);
  QMetaObject::invokeMethod(this, &SettingsWindowController::updateTitle, Qt::QueuedConnection);
}

void SettingsWindowController::updateTitle() {
  if (!m_titlePane) return;  // closed meanwhile
  m_window->setWindowTitle(settingsPaneTitle(m_selection.pane(), m_dependencies.l10n.language()));
}

void SettingsWindowController::show(const std::optional<QString>& providerId) {
  if (m_view == nullptr) attach();
  if (providerId && catalogIds().contains(*providerId)) {
    m_selection.select(SettingsPane::provider(*providerId));
  }
  m_dependencies.host.setActivationPolicy(SettingsActivationPolicy::regular);
  logPolicy("settings.open");
  m_dependencies.icon.installApplicationIcon();

  m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
  m_window->show();
  m_window->raise();
  m_window->activateWindow();
  enforceSettingsMinimumSize(*m_window);

  m_dependencies.appearance.apply();
}

void SettingsWindowController::finishClosing() {
  if (m_view == nullptr || m_window->isVisible()) return;
  disconnect(m_titlePane);
  disconnect(m_titleLanguage);
  m_titlePane = {};
  m_titleLanguage = {};
  // A turn has passed since the close: no signal of the view is on the stack.
  delete m_view;
  m_dependencies.host.setActivationPolicy(SettingsActivationPolicy::accessory);
  logPolicy("settings.close");
  if (onDidClose) {
    const std::function<void()> callback = onDidClose;
    callback();
  }
}

void SettingsWindowController::logPolicy(const char* event) {
  m_dependencies.logger.event(
      event, {{"mode", static_cast<std::int64_t>(m_dependencies.host.activationPolicy())}});
}

}  // namespace zorvan::settings
