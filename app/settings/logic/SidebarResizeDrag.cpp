#include "app/settings/logic/SidebarResizeDrag.h"

#include <cmath>

namespace zorvan::settings {

std::function<double()> SidebarResizeHandle::getWidth() const { return width.get; }

std::function<void(double)> SidebarResizeHandle::setWidth() const {
  if (!width.set) return {};
  return [set = width.set, minWidth = minWidth, maxWidth = maxWidth](double value) {
    const double clamped = clampSidebarWidth(value, minWidth, maxWidth);
    if (!std::isnan(clamped)) set(clamped);
  };
}

void SidebarResizeDrag::begin(double windowX, const std::function<double()>& getWidth) {
  m_startX = windowX;
  m_startWidth = getWidth ? getWidth() : 0;
}

double SidebarResizeDrag::widthAt(double windowX, Qt::LayoutDirection direction) const {
  const double travel = windowX - m_startX;
  return m_startWidth + (direction == Qt::RightToLeft ? -travel : travel);
}

}  // namespace zorvan::settings
