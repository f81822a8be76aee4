#pragma once

// The two glass surfaces of the panel: cards and input boxes. Each is a faint diagonal gradient
// fill, an inner border brighter at the top-left and a soft drop shadow, resolved from a small
// modifier value and a palette into a SurfaceStyle, then painted.
//
// Geometry:
//  - Shapes are rounded rectangles with continuous corners: each corner's curve starts 1.6 radii
//    from the corner and eases into a circular arc, so the edge's curvature has no jump. When the
//    rectangle is too small for that, the easing shrinks, down to plain circular corners, and the
//    radius to half the shorter side.
//  - A gradient's colours are spread at equal distances from the top-left to the bottom-right
//    corner of the rectangle; a single colour is a plain fill.
//  - The border is an inner border: the band between the outline and the outline inset by the
//    border width (what a stroke of that width along the outline inset by half of it covers), so
//    it never paints outside the rectangle and a surface flush with an edge shows its whole
//    border.
//  - The shadow is the blurred shape, moved by the offset, painted only outside the shape. It is
//    cast by the outline (as if the surface were opaque). Its blur radius is the distance over
//    which it fades; shadowReach() tells how far past the rectangle it goes.
//
// The modifiers keep no state: hover, focus and accent are the caller's. A card's accent changes
// nothing while it is not hovered.
//
// Painting needs a QGuiApplication only for the palette's defaults; it may run on any thread with
// its own ShadowCache, which belongs to the thread that uses it.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPainterPath>
#include <QPalette>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace zorvan::panel {

using Gradient = QList<QColor>;

struct SurfaceShadow {
  QColor color;
  qreal radius = 0;
  QPointF offset;

  friend bool operator==(const SurfaceShadow&, const SurfaceShadow&) = default;
};

struct SurfaceStyle {
  qreal cornerRadius = 0;
  QList<Gradient> fills;  // bottom layer first
  qreal borderWidth = 0;
  Gradient border;
  SurfaceShadow shadow;

  friend bool operator==(const SurfaceStyle&, const SurfaceStyle&) = default;
};

struct LiquidGlassCardModifier {
  qreal cornerRadius = 0;
  bool isHovered = false;
  bool accentOnHover = false;

  SurfaceStyle style(const QPalette& palette) const;
};

struct LiquidGlassInputModifier {
  bool isFocusedOrActive = false;
  qreal cornerRadius = 0;

  SurfaceStyle style(const QPalette& palette) const;
};

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// The fills and the border, inside `rect`.
void paintSurface(QPainter& painter, const QRectF& rect, const SurfaceStyle& style);

// How far the shadow of a surface reaches past each edge of its rectangle (0 where it does not).
QMarginsF shadowReach(const SurfaceShadow& shadow);

// Blurred shadow images by size, corner radius, shadow and pixel ratio. A list paints many
// surfaces of one size, so one image serves them all; when `capacity` images are held the cache
// starts over empty.
class ShadowCache {
 public:
  explicit ShadowCache(int capacity = 32) : m_capacity(capacity) {}

  // The shadow of a surface at `rect`, painted around it (outside the shape only).
  void paint(QPainter& painter, const QRectF& rect, const SurfaceStyle& style);
  int size() const { return static_cast<int>(m_images.size()); }

 private:
  QImage image(const QSizeF& size, const SurfaceStyle& style, qreal devicePixelRatio);

  int m_capacity;
  QHash<QString, QImage> m_images;
};

}  // namespace zorvan::panel
