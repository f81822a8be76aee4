#pragma once

// Pixels per device-independent pixel where a painter draws: the target device's ratio (the real
// one, also while a widget is rendered into an image) times the painter's own scale. Symbols are
// rendered at this ratio so they stay sharp on a doubled screen or screenshot.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zorvan::settings {

inline qreal painterDeviceScale(const QPainter& painter) {
  const QPaintDevice* device =
      painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
  const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
  const QTransform& transform = painter.worldTransform();
  return ratio * std::max(1.0, std::max(std::abs(transform.m11()), std::abs(transform.m22())));
}

}  // namespace zorvan::settings
