/*
 * Both calls go through callAsync(): the reply arrives later on the main thread, and its handler
 * turns a D-Bus error into the contract's answer. add() chains two round trips, GetCapabilities
 * then Notify. m_shown carries the server's id from one Notify of an identifier to the next.
 */
#include "app/shell/platform/FreedesktopNotificationCenter.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "app/shell/runtime/MainThread.h"

namespace zorvan::shell {
namespace {

// A missing service shows either as the typed ServiceUnknown error or as the bus's
// name-has-no-owner error name, so both are checked.
bool noOwner(const QDBusError& error) {
  return error.type() == QDBusError::ServiceUnknown ||
         error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// The checks run in order: no owner first, then the three time-out kinds; every other error counts
// as refused.
NotificationFailure failureOf(const QDBusError& error) {
  if (noOwner(error)) return NotificationFailure::noService;
  if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
      error.type() == QDBusError::TimedOut) {
    return NotificationFailure::timedOut;
  }
  return NotificationFailure::refused;
}

}  // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus,
                                                             std::chrono::milliseconds timeout,
                                                             QObject* parent)
    : UserNotificationCenter(parent),
      m_bus(std::move(bus)),
      m_timeoutMs(static_cast<int>(timeout.count())) {}

void FreedesktopNotificationCenter::requestAuthorization(AuthorizationCompletion completion) {
  assertMainThread();
  const QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetServerInformation");
  callAsync(call, [completion = std::move(completion)](const QDBusPendingCall& finished) {
    const QDBusPendingReply<QString, QString, QString, QString> reply = finished;
    // Any well-formed answer means a server is there, which is all that granting needs.
    NotificationAuthorization answer = NotificationAuthorization::granted;
    if (reply.isError()) {
      answer = noOwner(reply.error()) ? NotificationAuthorization::denied
                                      : NotificationAuthorization::failed;
    }
    if (completion) completion(answer);
  });
}

void FreedesktopNotificationCenter::add(const NotificationRequest& request,
                                        AddCompletion completion) {
  assertMainThread();
  const QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
  callAsync(call,
            [this, request, completion = std::move(completion)](const QDBusPendingCall& finished) {
              const QDBusPendingReply<QStringList> reply = finished;
              if (reply.isError()) {
                if (completion) completion(failureOf(reply.error()));
                return;
              }
              // The capabilities only decide escaping. The request is captured by copy because the
              // caller's may be gone by the time the reply comes.
              notify(request, reply.value().contains("body-markup"), completion);
            });
}

void FreedesktopNotificationCenter::notify(const NotificationRequest& request, bool markup,
                                           AddCompletion completion) {
  // Outside text stays text: a server that reads markup gets it escaped.
  const auto text = [markup](const QString& plain) {
    return markup ? plain.toHtmlEscaped() : plain;
  };
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  // Notify takes, in order: app name, replaces_id (0, meaning a new notification, when the
  // identifier was never shown), no icon, summary, body, no actions, no hints, and -1 for the
  // server's default expiry.
  call << QString("Zorvan") << m_shown.value(request.identifier, 0u) << QString()
       << text(request.title) << text(request.body) << QStringList() << QVariantMap() << qint32(-1);
  callAsync(call, [this, identifier = request.identifier,
                   completion = std::move(completion)](const QDBusPendingCall& finished) {
    const QDBusPendingReply<uint> reply = finished;
    std::optional<NotificationFailure> failure;
    if (reply.isError()) {
      failure = failureOf(reply.error());
    } else {
      // The id is stored only on success, so a failed Notify leaves the earlier id to be replaced
      // next time.
      m_shown.insert(identifier, reply.value());
    }
    if (completion) completion(failure);
  });
}

void FreedesktopNotificationCenter::callAsync(const QDBusMessage& call,
                                              std::function<void(const QDBusPendingCall&)> handle) {
  // Parented to the centre: a reply that comes after the centre has gone finds no one to call.
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [handle = std::move(handle)](QDBusPendingCallWatcher* finished) {
            // deleteLater is used rather than delete because the watcher is still emitting this
            // signal.
            finished->deleteLater();
            handle(*finished);
          });
}

}  // namespace zorvan::shell
