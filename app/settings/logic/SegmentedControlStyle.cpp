#include "app/settings/logic/SegmentedControlStyle.h"

#include <algorithm>

namespace zorvan::settings {
namespace {

QColor white(qreal opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }
QColor black(qreal opacity) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)); }

}  // namespace

SegmentedControlColors segmentedControlColors(bool dark) {
  if (dark) return {white(0.08), white(0.06), white(0.20), white(0.14), black(0.28), 0.18};
  return {black(0.06), black(0.05), white(1.0), black(0.08), black(0.09), 0.14};
}

qreal segmentedSeparatorOpacity(int index, int selectedIndex, bool dark) {
  const bool touchesSelection =
      selectedIndex >= 0 && (index == selectedIndex || index + 1 == selectedIndex);
  return touchesSelection ? 0 : segmentedControlColors(dark).separatorOpacity;
}

SegmentedLayout segmentedLayout(const QSizeF& size, int count) {
  SegmentedLayout layout;
  if (count <= 0) return layout;
  const qreal contentWidth = std::max<qreal>(0, size.width() - 2 * kSegmentedInset);
  const qreal contentHeight = std::max<qreal>(0, size.height() - 2 * kSegmentedInset);
  const qreal separators = (count - 1) * kSegmentedSeparatorWidth;
  const qreal segmentWidth = std::max<qreal>(0, (contentWidth - separators) / count);
  qreal x = kSegmentedInset;
  for (int i = 0; i < count; ++i) {
    layout.segments.emplace_back(x, kSegmentedInset, segmentWidth, contentHeight);
    x += segmentWidth;
    if (i + 1 < count) {
      const qreal top = kSegmentedInset + (contentHeight - kSegmentedSeparatorHeight) / 2;
      layout.separators.emplace_back(x, top, kSegmentedSeparatorWidth, kSegmentedSeparatorHeight);
      x += kSegmentedSeparatorWidth;
    }
  }
  return layout;
}

QEasingCurve segmentedThumbEasing() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

}  // namespace zorvan::settings
