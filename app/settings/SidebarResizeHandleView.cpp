#include "app/settings/SidebarResizeHandleView.h"

#include <QMouseEvent>

namespace zorvan::settings {

SidebarResizeHandleView::SidebarResizeHandleView(QWidget* parent) : QWidget(parent) {
  // Qt keeps a widget's cursor over its whole area as it resizes.
  setCursor(Qt::SizeHorCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void SidebarResizeHandleView::configure(const SidebarResizeHandle& handle) {
  m_direction = handle.layoutDirection;
  m_getWidth = handle.getWidth();
  m_setWidth = handle.setWidth();
}

void SidebarResizeHandleView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  m_drag.begin(event->scenePosition().x(), m_getWidth);
}

void SidebarResizeHandleView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!(event->buttons() & Qt::LeftButton)) return;
  if (m_setWidth) m_setWidth(m_drag.widthAt(event->scenePosition().x(), m_direction));
}

void SidebarResizeHandleView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace zorvan::settings
