#pragma once

// The desktop's preferred colour scheme, from the freedesktop desktop portal over D-Bus:
// org.freedesktop.portal.Settings of "org.freedesktop.portal.Desktop" at
// "/org/freedesktop/portal/desktop", setting "color-scheme" in "org.freedesktop.appearance"
// (a uint32: 1 prefers dark, 2 prefers light, 0 or anything else states no preference).
//
// The value is asked for once, asynchronously, at construction (so the main thread never waits
// for the bus), and followed through the portal's SettingChanged signal; each new value emits
// preferredSchemeChanged(). Without a bus, without a portal, or when the portal answers with an
// error or a value of another type, there is no preference. Main thread only.

#include <QDBusConnection>
#include <QDBusVariant>

#include "app/shell/managers/ColorSchemeSource.h"

namespace zorvan::shell {

class PortalColorSchemeSource final : public ColorSchemeSource {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.portal.Desktop";
  static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* kInterface = "org.freedesktop.portal.Settings";
  static constexpr const char* kNamespace = "org.freedesktop.appearance";
  static constexpr const char* kKey = "color-scheme";

  explicit PortalColorSchemeSource(QDBusConnection bus, QObject* parent = nullptr);

  std::optional<ColorScheme> preferredScheme() const override { return m_scheme; }

 public slots:
  // The portal's SettingChanged signal. Public only because QtDBus delivers signals to public
  // slots alone.
  void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  void update(const QVariant& value);

  QDBusConnection m_bus;
  std::optional<ColorScheme> m_scheme;
  bool m_changeSeen = false;
};

// The scheme of a "color-scheme" value as the portal sends it (variants may be nested), or
// nothing for "no preference", unknown numbers and other types.
std::optional<ColorScheme> portalColorScheme(const QVariant& value);

}  // namespace zorvan::shell
