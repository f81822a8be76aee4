#pragma once

// One setting of the freedesktop desktop portal over D-Bus: org.freedesktop.portal.Settings of
// "org.freedesktop.portal.Desktop" at "/org/freedesktop/portal/desktop", named by its namespace
// and key ("org.freedesktop.appearance" / "color-scheme").
//
// The value is asked for once, asynchronously, at construction (so the main thread never waits
// for the bus), and followed through the portal's SettingChanged signal; a change seen before the
// first answer arrives wins over that answer. value() is the newest value with the variants it
// came wrapped in taken off (Read wraps it once more than SettingChanged), or an invalid QVariant
// while none is known: without a bus, without a portal, or when the portal answers with an error
// (a setting it does not offer). changed() is emitted whenever value() becomes a different one.
// Main thread only.

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

namespace zorvan::shell {

class PortalSetting final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.portal.Desktop";
  static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* kInterface = "org.freedesktop.portal.Settings";

  PortalSetting(QDBusConnection bus, QString nameSpace, QString key, QObject* parent = nullptr);

  const QVariant& value() const { return m_value; }

 signals:
  void changed();

 public slots:
  // The portal's SettingChanged signal. Public only because QtDBus delivers signals to public
  // slots alone.
  void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  void update(const QVariant& value);

  QDBusConnection m_bus;
  QString m_nameSpace;
  QString m_key;
  QVariant m_value;
  bool m_changeSeen = false;
};

// `value` without the QDBusVariant wrappers it may be nested in.
QVariant unwrapPortalValue(const QVariant& value);

}  // namespace zorvan::shell
