/*
 * Computes the popover's top-left corner from the icon's geometry or, failing that, from the
 * pointer, and then clamps it into the available area.
 */
#include "app/desktop/PopoverPlacement.h"

#include <algorithm>

namespace zorvan::desktop {

QPoint popoverPosition(const QRect& iconGeometry, const QPoint& pointer, const QRect& available,
                       const QSize& size) {
  QPoint position;
  if (iconGeometry.isValid() && !iconGeometry.isEmpty()) {
    position.setX(iconGeometry.left() + iconGeometry.width() / 2 - size.width() / 2);
    // An icon whose centre lies below the area's centre opens the popover above itself.
    const bool atBottom = iconGeometry.center().y() > available.center().y();
    position.setY(atBottom ? iconGeometry.top() - size.height() : iconGeometry.bottom() + 1);
  } else {
    position = pointer;
    // right() + 1 is the first column outside the area. With an area of 0..1919, a width of 360
    // and a pointer at x 1700, the right edge would be 2060 > 1920, so x becomes 1340.
    if (pointer.x() + size.width() > available.right() + 1) position.rx() -= size.width();
    if (pointer.y() + size.height() > available.bottom() + 1) position.ry() -= size.height();
  }
  // Right and bottom first, so that a popover larger than the area keeps its top-left inside.
  position.setX(
      std::max(std::min(position.x(), available.right() + 1 - size.width()), available.left()));
  position.setY(
      std::max(std::min(position.y(), available.bottom() + 1 - size.height()), available.top()));
  return position;
}

}  // namespace zorvan::desktop
