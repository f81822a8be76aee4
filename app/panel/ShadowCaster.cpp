#include "app/panel/ShadowCaster.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace zorvan::panel {

ShadowCaster::ShadowCaster(QWidget* surface, StyleSource style)
    : QObject(surface), m_surface(surface), m_style(std::move(style)) {
  surface->installEventFilter(this);
  attach(surface->parentWidget());
}

ShadowCaster::~ShadowCaster() {
  if (m_parent) m_parent->update(m_painted);
}

void ShadowCaster::attach(QWidget* parent) {
  if (m_parent == parent) return;
  if (m_parent) {
    m_parent->removeEventFilter(this);
    m_parent->update(m_painted);
  }
  m_parent = parent;
  m_painted = QRect();
  if (m_parent) m_parent->installEventFilter(this);
  update();
}

QRect ShadowCaster::area() const {
  if (!m_surface || !m_parent || m_surface->isHidden()) return {};
  const QMarginsF reach = shadowReach(m_style().shadow);
  const QMargins whole(
      static_cast<int>(std::ceil(reach.left())), static_cast<int>(std::ceil(reach.top())),
      static_cast<int>(std::ceil(reach.right())), static_cast<int>(std::ceil(reach.bottom())));
  return m_surface->geometry().marginsAdded(whole);
}

void ShadowCaster::update() {
  if (!m_parent) return;
  const QRect now = area();
  m_parent->update(now.united(m_painted));
  m_painted = now;
}

bool ShadowCaster::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_surface) {
    switch (event->type()) {
      case QEvent::ParentChange:
        attach(m_surface->parentWidget());
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        update();
        break;
      default:
        break;
    }
  } else if (watched == m_parent && event->type() == QEvent::Paint && m_surface &&
             m_surface->isVisible()) {
    QPainter painter(m_parent);
    painter.setClipRegion(static_cast<QPaintEvent*>(event)->region());
    m_cache.paint(painter, QRectF(m_surface->geometry()), m_style());
  }
  return false;
}

}  // namespace zorvan::panel
