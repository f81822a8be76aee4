#pragma once

// The appearance mode (system, dark, light) and its application to what the user sees.
//
// At construction the mode is the one whose raw value is stored, exactly, under
// AppearanceMode::kStorageKey, else `system`; the platform palette in use is captured; then
// apply() runs once. Construction writes nothing.
//
// apply() sets an application-wide palette: the application's own dark or light palette for
// `dark` and `light`; for `system` the desktop's preferred scheme (the ColorSchemeSource) when it
// states one, else the platform palette captured at construction. Then it calls the styler, which
// the widget layer registers to restyle the popover and its other windows, with the palette and
// the registered popover, or nullptr once the popover has been destroyed (it is held weakly). A
// change of the desktop's preference re-applies while the mode is `system`.
//
// select() publishes, stores and applies; publishMode() only publishes (a bound picker's write);
// cycle() selects mode.next(). modeChanged() is emitted when the published mode changes;
// colorSchemeChanged() when the scheme in effect (colorScheme()) changes.
//
// Needs the QGuiApplication, and belongs to the main thread (asserted in debug builds). The
// preferences and the source must outlive the manager.

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <functional>

#include "app/shell/managers/AppearancePalettes.h"
#include "app/shell/managers/ColorSchemeSource.h"
#include "app/shell/preferences/Preferences.h"
#include "contracts/AppearanceMode.h"

namespace zorvan::shell {

class AppearanceManager final : public QObject {
  Q_OBJECT

 public:
  using AppearanceMode = contracts::AppearanceMode;
  // Restyles the popover (nullptr when there is none any more) and the application's other
  // top-level windows, leaving out those for which isStatusItemWindow() holds.
  using Styler = std::function<void(const QPalette& palette, QObject* popover)>;

  // `desktop` may be null: `system` then always means the captured platform palette.
  AppearanceManager(Preferences& preferences, ColorSchemeSource* desktop,
                    QObject* parent = nullptr);

  // The process-wide manager over userPreferences() and the desktop portal on the session bus.
  // Made at first use, which must come after the QGuiApplication; never destroyed.
  static AppearanceManager& shared();

  AppearanceMode mode() const { return m_mode; }
  void publishMode(AppearanceMode mode);
  void select(AppearanceMode mode);
  void cycle();

  // Keeps a weak reference to the popover, then applies.
  void registerPopover(QObject* popover);
  void setStyler(Styler styler) { m_styler = std::move(styler); }
  void apply();

  // The scheme in effect: `dark`/`light` as chosen, `system` resolved (for the tray icon).
  ColorScheme colorScheme() const;
  const QPalette& platformPalette() const { return m_platformPalette; }

 signals:
  void modeChanged(zorvan::contracts::AppearanceMode mode);
  void colorSchemeChanged(zorvan::shell::ColorScheme scheme);

 private:
  QPalette palette() const;

  Preferences& m_preferences;
  QPointer<ColorSchemeSource> m_desktop;
  AppearanceMode m_mode;
  QPalette m_platformPalette;
  QPointer<QObject> m_popover;
  Styler m_styler;
  ColorScheme m_applied = ColorScheme::light;
};

// Whether `window` belongs to the status item itself (its class name contains "StatusBar"): such
// windows keep the look the desktop gives them.
bool isStatusItemWindow(const QObject& window);

}  // namespace zorvan::shell
