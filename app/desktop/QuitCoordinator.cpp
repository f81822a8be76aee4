#include "app/desktop/QuitCoordinator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

namespace zorvan::desktop {

QuitCoordinator::QuitCoordinator(contracts::AppLogger& logger, shell::QuitFlag& menuFlag, Exit exit,
                                 QObject* parent)
    : QObject(parent), m_logger(logger), m_menuFlag(menuFlag), m_exit(std::move(exit)) {
  if (!m_exit) m_exit = [](int status) { QCoreApplication::exit(status); };
  QCoreApplication::instance()->installEventFilter(this);
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(gui, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { sessionCommitRequested(); });
  }
}

QuitCoordinator::~QuitCoordinator() {
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

bool QuitCoordinator::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
    // Left to Qt, the event would close every window and end the loop: a quit from outside is
    // only a request, judged like any other. After the session manager's commit-data request it
    // is the session manager's "die", which carries no reason of its own.
    request(m_sessionEnding ? std::optional<std::uint32_t>(kLogOut) : std::nullopt);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void QuitCoordinator::request(std::optional<std::uint32_t> reason) {
  if (m_stopping) return;
  const bool menu = m_menuFlag.isSet();
  m_logger.event("app.quit_request", {{"menu", menu ? 1 : 0}});
  QuitRequest judged;
  judged.quitRequestedFromMenu = menu;
  judged.systemPowerOffRequested = m_powerOff;
  judged.reason = reason;
  judged.hasController = m_host != nullptr;
  if (m_host != nullptr) {
    judged.settingsWindowOpen = m_host->settingsWindowOpen();
    judged.policy = m_host->activationPolicy();
  }
  switch (judgeQuitRequest(judged)) {
    case QuitVerdict::honour:
      m_stopping = true;
      // As its own task: the caller (a menu action, a signal's notifier) returns first.
      QMetaObject::invokeMethod(this, &QuitCoordinator::stop, Qt::QueuedConnection);
      return;
    case QuitVerdict::refuseClosingSettings:
      m_host->closeSettingsWindow();
      return;
    case QuitVerdict::refuseReturningToAccessory:
      m_host->setActivationPolicy(ActivationPolicy::accessory);
      return;
    case QuitVerdict::refuse:
      return;
  }
}

void QuitCoordinator::stop() {
  if (m_host != nullptr) {
    m_host->stopModel();
    m_logger.event("app.stop", {});
    m_logger.flush();
  }
  m_exit(0);
}

}  // namespace zorvan::desktop
