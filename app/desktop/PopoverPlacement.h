// Where the popover goes on the screen, given what the tray host tells about the icon.
//
//   - with the icon's geometry: centred under the icon, its top just below the icon's bottom;
//     when the icon sits in the lower half of its screen (a panel at the bottom), just above the
//     icon instead;
//   - without geometry (hosts such as StatusNotifierItem give none): its top-left corner at the
//     pointer, flipped to the left or above where it would not fit;
//   - always moved inside `available` (the screen's area without panels); a popover larger than
//     the area keeps its top-left corner inside it.
// Pure.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace zorvan::desktop {

QPoint popoverPosition(const QRect& iconGeometry, const QPoint& pointer, const QRect& available,
                       const QSize& size);

}  // namespace zorvan::desktop
