#include "app/settings/logic/ProviderOrderBannerTimer.h"

namespace zorvan::settings {

ProviderOrderBannerTimer::ProviderOrderBannerTimer(std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent) {
  m_timer.setSingleShot(true);
  // A coarse timer may fire up to 5 % late; the banner's delay is meant exactly.
  m_timer.setTimerType(Qt::PreciseTimer);
  m_timer.setInterval(delay);
  connect(&m_timer, &QTimer::timeout, this, &ProviderOrderBannerTimer::expire);
}

void ProviderOrderBannerTimer::start() { restart(); }

void ProviderOrderBannerTimer::setHovering(bool hovering) {
  if (hovering == m_hovering) return;
  m_hovering = hovering;
  restart();
}

void ProviderOrderBannerTimer::setFocused(bool focused) {
  if (focused == m_focused) return;
  m_focused = focused;
  restart();
}

void ProviderOrderBannerTimer::restart() {
  m_timer.stop();
  if (m_visible && !shouldStayVisible()) m_timer.start();
}

void ProviderOrderBannerTimer::expire() {
  if (!m_visible || shouldStayVisible()) return;
  m_visible = false;
  emit hideRequested();
}

}  // namespace zorvan::settings
