#include "app/shell/platform/PortalColorSchemeSource.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace zorvan::shell {
namespace {

// A missing portal can take the bus a while to give up on; the answer arrives asynchronously.
constexpr int kReadTimeoutMs = 5000;

}  // namespace

std::optional<ColorScheme> portalColorScheme(const QVariant& value) {
  QVariant inner = value;
  // Settings.Read wraps the value in one more variant than ReadOne and SettingChanged do.
  while (inner.typeId() == qMetaTypeId<QDBusVariant>()) {
    inner = inner.value<QDBusVariant>().variant();
  }
  if (inner.typeId() != QMetaType::UInt) return std::nullopt;
  switch (inner.toUInt()) {
    case 1:
      return ColorScheme::dark;
    case 2:
      return ColorScheme::light;
    default:
      return std::nullopt;
  }
}

PortalColorSchemeSource::PortalColorSchemeSource(QDBusConnection bus, QObject* parent)
    : ColorSchemeSource(parent), m_bus(std::move(bus)) {
  if (!m_bus.isConnected()) return;
  // The slot's QDBusVariant parameter is looked up by type name when the signal is hooked up;
  // QtDBus registers that name only lazily, and until then the hook silently fails.
  qRegisterMetaType<QDBusVariant>();
  // A failed subscription only means no live updates; the answer to Read still counts.
  m_bus.connect(kService, kPath, kInterface, "SettingChanged", this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
  read << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read, kReadTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<QDBusVariant> reply = *finished;
            // A SettingChanged that came first is newer than this answer; an error leaves no
            // preference.
            if (!reply.isError() && !m_changeSeen) update(reply.value().variant());
            finished->deleteLater();
          });
}

void PortalColorSchemeSource::onSettingChanged(const QString& nameSpace, const QString& key,
                                               const QDBusVariant& value) {
  if (nameSpace != QLatin1String(kNamespace) || key != QLatin1String(kKey)) return;
  m_changeSeen = true;
  update(value.variant());
}

void PortalColorSchemeSource::update(const QVariant& value) {
  const std::optional<ColorScheme> scheme = portalColorScheme(value);
  if (scheme == m_scheme) return;
  m_scheme = scheme;
  emit preferredSchemeChanged();
}

}  // namespace zorvan::shell
