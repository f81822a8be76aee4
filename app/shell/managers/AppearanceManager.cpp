/*
 * Keeps the appearance mode in the preferences and turns it into an application palette.
 * Construction reads the stored mode, keeps a copy of the platform palette before anything
 * replaces it, and applies once. select() publishes, stores and applies, while the desktop
 * source's signal re-applies only in `system` mode. apply() sets the application palette, hands it
 * to the styler with the weakly held popover, and emits colorSchemeChanged only when the derived
 * scheme differs from the last one applied.
 */
#include "app/shell/managers/AppearanceManager.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include "app/shell/platform/PortalColorSchemeSource.h"
#include "app/shell/preferences/SettingsPreferences.h"
#include "app/shell/runtime/MainThread.h"
#include "app/shell/text/QtText.h"

namespace zorvan::shell {
namespace {

const QString kModeKey = toQString(contracts::AppearanceMode::kStorageKey);

contracts::AppearanceMode storedMode(const Preferences& preferences) {
  const auto raw = preferences.text(kModeKey);
  // A missing key and a stored text that fromRawValue() does not recognise both fall back to
  // `system`; nothing is written back.
  if (!raw) return contracts::AppearanceMode::system;
  return contracts::AppearanceMode::fromRawValue(raw->toStdString())
      .value_or(contracts::AppearanceMode::system);
}

}  // namespace

// m_platformPalette is copied in the initializer, before apply() replaces the application palette;
// later `system` fallbacks use this copy, because the live application palette is by then the
// manager's own choice.
AppearanceManager::AppearanceManager(Preferences& preferences, ColorSchemeSource* desktop,
                                     QObject* parent)
    : QObject(parent),
      m_preferences(preferences),
      m_desktop(desktop),
      m_mode(storedMode(preferences)),
      m_platformPalette(QGuiApplication::palette()) {
  Q_ASSERT_X(qGuiApp != nullptr, "AppearanceManager", "made before the QGuiApplication");
  // Seeding from the platform palette means the first apply() emits colorSchemeChanged only when
  // the resolved scheme differs from the platform's.
  m_applied = schemeOf(m_platformPalette);
  if (m_desktop) {
    connect(m_desktop, &ColorSchemeSource::preferredSchemeChanged, this, [this] {
      // In `dark` and `light` the palette does not depend on the desktop, so its changes are
      // ignored.
      if (m_mode == AppearanceMode::system) apply();
    });
  }
  apply();
}

AppearanceManager& AppearanceManager::shared() {
  // The static is initialised once; the portal is parented to the manager so Qt ties its lifetime
  // to the manager's.
  static AppearanceManager* const manager = [] {
    auto* portal = new PortalColorSchemeSource(QDBusConnection::sessionBus());
    auto* made = new AppearanceManager(userPreferences(), portal);
    portal->setParent(made);
    return made;
  }();
  return *manager;
}

void AppearanceManager::publishMode(AppearanceMode mode) {
  assertMainThread();
  // An equal mode emits nothing; publishMode neither stores nor applies.
  if (mode == m_mode) return;
  m_mode = mode;
  emit modeChanged(mode);
}

void AppearanceManager::select(AppearanceMode mode) {
  publishMode(mode);
  // Storing and applying still happen when publishMode returned early on an unchanged mode.
  m_preferences.setText(kModeKey, toQString(mode.rawValue()));
  apply();
}

void AppearanceManager::cycle() { select(m_mode.next()); }

void AppearanceManager::registerPopover(QObject* popover) {
  assertMainThread();
  m_popover = popover;
  apply();
}

QPalette AppearanceManager::palette() const {
  switch (m_mode.value()) {
    case AppearanceMode::dark:
      return darkPalette();
    case AppearanceMode::light:
      return lightPalette();
    case AppearanceMode::system:
      break;
  }
  // m_desktop is a QPointer, so a destroyed source counts as absent and the captured palette is
  // used.
  if (m_desktop) {
    if (const auto preferred = m_desktop->preferredScheme()) return paletteFor(*preferred);
  }
  return m_platformPalette;
}

ColorScheme AppearanceManager::colorScheme() const { return m_applied; }

void AppearanceManager::apply() {
  assertMainThread();
  const QPalette chosen = palette();
  // The palette and styler run on every call, even when the scheme is unchanged.
  QGuiApplication::setPalette(chosen);
  if (m_styler) m_styler(chosen, m_popover.data());
  const ColorScheme scheme = schemeOf(chosen);
  // The signal follows the scheme derived from the palette, so switching from `system` resolved to
  // dark to `dark` emits nothing.
  if (scheme == m_applied) return;
  m_applied = scheme;
  emit colorSchemeChanged(scheme);
}

bool isStatusItemWindow(const QObject& window) {
  // A case-sensitive substring match on the Qt class name.
  return QLatin1StringView(window.metaObject()->className())
      .contains(QLatin1StringView("StatusBar"));
}

}  // namespace zorvan::shell
