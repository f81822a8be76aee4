#include "app/panel/logic/GlassSurface.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/panel/logic/UITheme.h"

namespace zorvan::panel {
namespace {

using UITheme::withOpacity;

QColor white(qreal opacity) { return withOpacity(Qt::white, opacity); }
QColor black(qreal opacity) { return withOpacity(Qt::black, opacity); }

qreal radians(qreal degrees) { return degrees * std::numbers::pi / 180.0; }

QBrush brushOf(const Gradient& colors, const QRectF& rect) {
  if (colors.size() == 1) return colors.front();
  QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
  for (qsizetype i = 0; i < colors.size(); ++i) {
    gradient.setColorAt(static_cast<qreal>(i) / static_cast<qreal>(colors.size() - 1), colors[i]);
  }
  return gradient;
}

// The tangent at `at` on the circle around `centre`, pointing along `travel`.
QPointF tangent(const QPointF& at, const QPointF& centre, const QPointF& travel) {
  const QPointF radial = at - centre;
  const qreal length = std::hypot(radial.x(), radial.y());
  if (length == 0) return {};
  const QPointF perpendicular(-radial.y() / length, radial.x() / length);
  return QPointF::dotProduct(perpendicular, travel) >= 0 ? perpendicular : -perpendicular;
}

qreal reachOf(const SurfaceShadow& shadow) { return std::ceil(std::max<qreal>(0, shadow.radius)); }

// Three box blurs in a row approximate a Gaussian blur of deviation `sigma`.
std::array<int, 3> boxSizes(qreal sigma) {
  constexpr int kPasses = 3;
  const qreal ideal = std::sqrt(12 * sigma * sigma / kPasses + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const qreal wanted =
      (12 * sigma * sigma - kPasses * lower * lower - 4 * kPasses * lower - 3 * kPasses) /
      (-4.0 * lower - 4);
  const int smaller = static_cast<int>(std::lround(wanted));
  std::array<int, 3> sizes{};
  for (int i = 0; i < kPasses; ++i)
    sizes[static_cast<std::size_t>(i)] = i < smaller ? lower : lower + 2;
  return sizes;
}

// One box blur along lines of `count` values `stride` apart; outside the image counts as 0.
void boxBlurLines(std::vector<int>& values, int lines, int count, int lineStep, int stride,
                  int radius) {
  if (radius <= 0) return;
  std::vector<int> prefix(static_cast<std::size_t>(count) + 1);
  const int width = 2 * radius + 1;
  for (int line = 0; line < lines; ++line) {
    const std::size_t base = static_cast<std::size_t>(line) * static_cast<std::size_t>(lineStep);
    for (int i = 0; i < count; ++i) {
      prefix[static_cast<std::size_t>(i) + 1] =
          prefix[static_cast<std::size_t>(i)] +
          values[base + static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)];
    }
    for (int i = 0; i < count; ++i) {
      const int from = std::max(0, i - radius);
      const int to = std::min(count, i + radius + 1);
      const int sum = prefix[static_cast<std::size_t>(to)] - prefix[static_cast<std::size_t>(from)];
      values[base + static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)] =
          (sum + width / 2) / width;
    }
  }
}

void blurAlpha(std::vector<int>& alpha, int width, int height, qreal sigma) {
  if (sigma < 0.3) return;
  for (const int size : boxSizes(sigma)) {
    const int radius = (size - 1) / 2;
    boxBlurLines(alpha, height, width, width, 1, radius);
    boxBlurLines(alpha, width, height, 1, width, radius);
  }
}

}  // namespace

SurfaceStyle LiquidGlassCardModifier::style(const QPalette& palette) const {
  const QColor accent = UITheme::accent(palette);
  const bool accented = accentOnHover && isHovered;
  SurfaceStyle style;
  style.cornerRadius = cornerRadius;
  style.fills = {{white(isHovered ? 0.18 : 0.08), white(isHovered ? 0.06 : 0.02), black(0.03)}};
  if (accented) style.fills.append({withOpacity(accent, 0.14), withOpacity(accent, 0.06)});
  if (accented) {
    style.borderWidth = 0.95;
    style.border = {withOpacity(accent, 0.5), white(0.35), withOpacity(accent, 0.2)};
    style.shadow = {withOpacity(accent, 0.16), 10, {0, 4}};
  } else {
    style.borderWidth = 0.85;
    style.border = {white(isHovered ? 0.55 : 0.38), white(isHovered ? 0.22 : 0.12), white(0.04),
                    black(0.06)};
    style.shadow =
        isHovered ? SurfaceShadow{black(0.08), 10, {0, 4}} : SurfaceShadow{black(0.04), 6, {0, 2}};
  }
  return style;
}

SurfaceStyle LiquidGlassInputModifier::style(const QPalette& palette) const {
  const QColor accent = UITheme::accent(palette);
  SurfaceStyle style;
  style.cornerRadius = cornerRadius;
  style.fills = {{withOpacity(UITheme::controlBackground(palette), 0.45)}};
  if (isFocusedOrActive) {
    style.borderWidth = 1.2;
    style.border = {withOpacity(accent, 0.8), withOpacity(accent, 0.4)};
    style.shadow = {withOpacity(accent, 0.15), 4, {0, 1}};
  } else {
    style.borderWidth = 0.8;
    style.border = {white(0.35), white(0.12), black(0.06)};
    style.shadow = {black(0.02), 2, {0, 1}};
  }
  return style;
}

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
  QPainterPath path;
  if (rect.isEmpty()) return path;
  const qreal half = std::min(rect.width(), rect.height()) / 2;
  const qreal r = std::clamp<qreal>(radius, 0, half);
  if (r <= 0) {
    path.addRect(rect);
    return path;
  }
  // The corner's easing: how far past the circular arc the curve reaches along each edge.
  const qreal smoothing = std::clamp<qreal>(half / r - 1, 0, 0.6);
  const qreal reach = (1 + smoothing) * r;
  const qreal arcDegrees = 90 * (1 - smoothing);
  const qreal arcChord = std::sin(radians(arcDegrees / 2)) * r * std::numbers::sqrt2;
  const qreal easeDegrees = (90 - arcDegrees) / 2;
  const qreal arcToEdge = r * std::tan(radians(easeDegrees / 2));
  const qreal c = arcToEdge * std::cos(radians(45 * smoothing));
  const qreal d = c * std::tan(radians(45 * smoothing));
  const qreal b = (reach - arcChord - c - d) / 3;
  const qreal a = 2 * b;
  const qreal handle = 4.0 / 3.0 * std::tan(radians(arcDegrees / 4)) * r;

  struct Corner {
    QPointF vertex;
    QPointF in;   // along the edge that runs into the corner
    QPointF out;  // along the edge that leaves it
  };
  const std::array<Corner, 4> corners{{
      {rect.topRight(), {1, 0}, {0, 1}},
      {rect.bottomRight(), {0, 1}, {-1, 0}},
      {rect.bottomLeft(), {-1, 0}, {0, -1}},
      {rect.topLeft(), {0, -1}, {1, 0}},
  }};
  path.moveTo(rect.topLeft() + reach * corners[3].out);
  for (const Corner& corner : corners) {
    const QPointF v = corner.vertex;
    const QPointF arcStart = v - (reach - a - b - c) * corner.in + d * corner.out;
    const QPointF arcEnd = v - d * corner.in + (reach - a - b - c) * corner.out;
    const QPointF centre = v - r * corner.in + r * corner.out;
    const QPointF travel = arcEnd - arcStart;
    path.lineTo(v - reach * corner.in);
    path.cubicTo(v - (reach - a) * corner.in, v - (reach - a - b) * corner.in, arcStart);
    path.cubicTo(arcStart + handle * tangent(arcStart, centre, travel),
                 arcEnd - handle * tangent(arcEnd, centre, travel), arcEnd);
    path.cubicTo(v + (reach - a - b) * corner.out, v + (reach - a) * corner.out,
                 v + reach * corner.out);
  }
  path.closeSubpath();
  return path;
}

void paintSurface(QPainter& painter, const QRectF& rect, const SurfaceStyle& style) {
  if (rect.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = continuousRoundedRect(rect, style.cornerRadius);
  for (const Gradient& fill : style.fills) {
    if (!fill.isEmpty()) painter.fillPath(shape, brushOf(fill, rect));
  }
  if (style.borderWidth > 0 && !style.border.isEmpty()) {
    // The ring between the outline and the outline inset by the width, filled: a stroke that
    // thin is drawn by Qt as a one-pixel line of reduced opacity, which would spill outside.
    const qreal width = style.borderWidth;
    QPainterPath ring = shape;
    ring.addPath(continuousRoundedRect(rect.adjusted(width, width, -width, -width),
                                       std::max<qreal>(0, style.cornerRadius - width)));
    ring.setFillRule(Qt::OddEvenFill);
    painter.fillPath(ring, brushOf(style.border, rect));
  }
  painter.restore();
}

QMarginsF shadowReach(const SurfaceShadow& shadow) {
  if (shadow.color.alpha() == 0) return {};
  const qreal reach = reachOf(shadow);
  return {
      std::max<qreal>(0, reach - shadow.offset.x()), std::max<qreal>(0, reach - shadow.offset.y()),
      std::max<qreal>(0, reach + shadow.offset.x()), std::max<qreal>(0, reach + shadow.offset.y())};
}

QImage ShadowCache::image(const QSizeF& size, const SurfaceStyle& style, qreal devicePixelRatio) {
  const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(style.cornerRadius)
                          .arg(style.shadow.color.rgba())
                          .arg(style.shadow.radius)
                          .arg(devicePixelRatio);
  if (const auto found = m_images.constFind(key); found != m_images.constEnd()) return *found;
  if (m_images.size() >= m_capacity) m_images.clear();

  const qreal reach = reachOf(style.shadow);
  const QSize pixels(static_cast<int>(std::ceil((size.width() + 2 * reach) * devicePixelRatio)),
                     static_cast<int>(std::ceil((size.height() + 2 * reach) * devicePixelRatio)));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(devicePixelRatio, devicePixelRatio);
    painter.fillPath(continuousRoundedRect(QRectF(QPointF(reach, reach), size), style.cornerRadius),
                     Qt::black);
  }
  const int width = pixels.width();
  const int height = pixels.height();
  std::vector<int> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)] = qAlpha(line[x]);
    }
  }
  // The blur radius is the distance over which the shadow fades: about two deviations.
  blurAlpha(alpha, width, height, style.shadow.radius / 2 * devicePixelRatio);
  const QRgb color = style.shadow.color.rgba();
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int coverage = alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)];
      const int a = qAlpha(color) * coverage / 255;
      line[x] = qRgba(qRed(color) * a / 255, qGreen(color) * a / 255, qBlue(color) * a / 255, a);
    }
  }
  image.setDevicePixelRatio(devicePixelRatio);
  m_images.insert(key, image);
  return image;
}

void ShadowCache::paint(QPainter& painter, const QRectF& rect, const SurfaceStyle& style) {
  if (rect.isEmpty() || style.shadow.color.alpha() == 0) return;
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  const QImage shadow = image(rect.size(), style, ratio);
  const qreal reach = reachOf(style.shadow);
  const QRectF target(rect.topLeft() + style.shadow.offset - QPointF(reach, reach),
                      rect.size() + QSizeF(2 * reach, 2 * reach));
  QPainterPath outside;
  outside.addRect(target.united(rect));
  outside = outside.subtracted(continuousRoundedRect(rect, style.cornerRadius));
  painter.save();
  painter.setClipPath(outside, Qt::IntersectClip);
  painter.drawImage(target, shadow);
  painter.restore();
}

}  // namespace zorvan::panel
