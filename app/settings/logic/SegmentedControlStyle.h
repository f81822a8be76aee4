#pragma once

// The look of the settings segmented control, apart from its widget: constants, the colours of
// each scheme, the separators' visibility and the geometry of segments and separators.
//
// Geometry: the control is kHeight high and as wide as it is laid out; its content sits kInset
// inside every edge; the segments share the content width equally, with a separator
// kSeparatorWidth wide between two neighbours, kSeparatorHeight high and centred vertically. The
// thumb covers the selected segment.
//
// Pure values; fonts and painting are the widget's.

#include <QColor>
#include <QEasingCurve>
#include <QRectF>
#include <QSizeF>
#include <vector>

namespace zorvan::settings {

inline constexpr qreal kSegmentedHeight = 26;
inline constexpr qreal kSegmentedInset = 1.5;
inline constexpr qreal kSegmentedTrackRadius = 6.5;
inline constexpr qreal kSegmentedThumbRadius = 5;
// Both borders lie inside their shape's edge.
inline constexpr qreal kSegmentedBorderWidth = 0.5;
inline constexpr qreal kSegmentedShadowBlur = 1;
inline constexpr qreal kSegmentedShadowOffsetY = 0.5;
inline constexpr qreal kSegmentedSeparatorWidth = 1;
inline constexpr qreal kSegmentedSeparatorHeight = 12;
inline constexpr int kSegmentedLabelPixelSize = 13;
inline constexpr int kSegmentedThumbMoveMs = 160;

struct SegmentedControlColors {
  QColor trackFill;
  QColor trackBorder;
  QColor thumbFill;
  QColor thumbBorder;
  QColor shadow;
  // Opacity of a visible separator, applied to the primary text colour.
  qreal separatorOpacity = 0;
};

SegmentedControlColors segmentedControlColors(bool dark);

// The opacity of the separator after segment `index`: 0 when it touches the selected segment
// (`selectedIndex` -1 selects none), else the scheme's separator opacity.
qreal segmentedSeparatorOpacity(int index, int selectedIndex, bool dark);

struct SegmentedLayout {
  std::vector<QRectF> segments;
  std::vector<QRectF> separators;  // separators[i] follows segments[i]
};

SegmentedLayout segmentedLayout(const QSizeF& size, int count);

// The ease-in-out timing curve of the thumb's move (cubic Bézier 0.42, 0, 0.58, 1).
QEasingCurve segmentedThumbEasing();

}  // namespace zorvan::settings
