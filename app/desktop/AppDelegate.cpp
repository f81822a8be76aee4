#include "app/desktop/AppDelegate.h"

namespace zorvan::desktop {

AppDelegate::AppDelegate(QuitCoordinator& quit, Launch launch, QObject* parent)
    : QObject(parent), m_quit(quit), m_launch(std::move(launch)) {}

AppDelegate::~AppDelegate() {
  m_quit.setHost(nullptr);
  m_menu.reset();
  m_model.reset();
}

void AppDelegate::finishLaunching() {
  if (m_launched) return;
  m_launched = true;
  m_launch.logger.event(
      "app.start",
      {{"build", m_launch.build}, {"os", m_launch.system.major}, {"minor", m_launch.system.minor}});
  m_model = m_launch.makeModel();
  m_menu = m_launch.makeMenu(*m_model);
  m_quit.setHost(this);

  // The announcement may come from inside a bus callback: the flag is set on a pass of its own.
  connect(
      &m_launch.power, &shell::PowerEvents::willPowerOff, this,
      [this] { m_quit.powerOffAnnounced(); }, Qt::QueuedConnection);

  m_launch.synchronizeLoginItem();
  m_launch.startUpdates();

  QMetaObject::invokeMethod(
      this,
      [this] {
        if (m_model && !m_model->stopped()) m_model->start();
      },
      Qt::QueuedConnection);
}

void AppDelegate::reopen() {
  if (m_menu) m_menu->reopen();
}

bool AppDelegate::settingsWindowOpen() const { return m_menu && m_menu->settingsWindowOpen(); }

void AppDelegate::closeSettingsWindow() {
  if (m_menu) m_menu->closeSettingsWindow();
}

ActivationPolicy AppDelegate::activationPolicy() const { return m_launch.activation.policy(); }

void AppDelegate::setActivationPolicy(ActivationPolicy policy) {
  m_launch.activation.setPolicy(policy);
}

void AppDelegate::stopModel() {
  if (!m_model) return;
  m_model->setActive(false);
  m_model->setStopped();
  // Joins a cancelled scan's threads before the event loop may end.
  m_menu.reset();
  m_model.reset();
}

}  // namespace zorvan::desktop
