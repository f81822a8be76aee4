#include "app/shell/platform/PortalSetting.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace zorvan::shell {
namespace {

// A missing portal can take the bus a while to give up on; the answer arrives asynchronously.
constexpr int kReadTimeoutMs = 5000;

}  // namespace

QVariant unwrapPortalValue(const QVariant& value) {
  QVariant inner = value;
  while (inner.typeId() == qMetaTypeId<QDBusVariant>()) {
    inner = inner.value<QDBusVariant>().variant();
  }
  return inner;
}

PortalSetting::PortalSetting(QDBusConnection bus, QString nameSpace, QString key, QObject* parent)
    : QObject(parent),
      m_bus(std::move(bus)),
      m_nameSpace(std::move(nameSpace)),
      m_key(std::move(key)) {
  if (!m_bus.isConnected()) return;
  // The slot's QDBusVariant parameter is looked up by type name when the signal is hooked up;
  // QtDBus registers that name only lazily, and until then the hook silently fails.
  qRegisterMetaType<QDBusVariant>();
  // A failed subscription only means no live updates; the answer to Read still counts.
  m_bus.connect(kService, kPath, kInterface, "SettingChanged", this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
  read << m_nameSpace << m_key;
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read, kReadTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<QDBusVariant> reply = *finished;
            if (!reply.isError() && !m_changeSeen) update(reply.value().variant());
            finished->deleteLater();
          });
}

void PortalSetting::onSettingChanged(const QString& nameSpace, const QString& key,
                                     const QDBusVariant& value) {
  if (nameSpace != m_nameSpace || key != m_key) return;
  m_changeSeen = true;
  update(value.variant());
}

void PortalSetting::update(const QVariant& value) {
  QVariant unwrapped = unwrapPortalValue(value);
  if (unwrapped == m_value && unwrapped.typeId() == m_value.typeId()) return;
  m_value = std::move(unwrapped);
  emit changed();
}

}  // namespace zorvan::shell
