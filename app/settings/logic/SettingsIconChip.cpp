#include "app/settings/logic/SettingsIconChip.h"

#include <QPainterPath>

#include "app/settings/logic/PainterScale.h"
#include "app/shell/icons/Symbols.h"

namespace zorvan::settings {
namespace {

// Our drawings leave a margin inside their square, so a square a little larger than the point
// size gives ink of about the height a symbol has beside text of that size.
constexpr qreal kSymbolSquare = kIconChipSymbolPointSize + 4;

}  // namespace

QLinearGradient iconChipGradient(const QRectF& rect, const QColor& color) {
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  QColor top = color;
  top.setAlphaF(static_cast<float>(color.alphaF() * kIconChipTopOpacity));
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, color);
  return gradient;
}

void paintSettingsIconChip(QPainter& painter, const QPointF& topLeft, QStringView systemImage,
                           const QColor& color) {
  const QRectF chip(topLeft, QSizeF(kIconChipSize, kIconChipSize));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(chip, kIconChipRadius, kIconChipRadius);
  painter.fillPath(shape, iconChipGradient(chip, color));

  const qreal ratio = painterDeviceScale(painter);
  const QImage symbol = shell::symbolImage(systemImage, kSymbolSquare, Qt::white,
                                           shell::SymbolWeight::semibold, ratio);
  if (!symbol.isNull()) {
    const QPointF offset((kIconChipSize - kSymbolSquare) / 2, (kIconChipSize - kSymbolSquare) / 2);
    painter.drawImage(QRectF(chip.topLeft() + offset, QSizeF(kSymbolSquare, kSymbolSquare)),
                      symbol);
  }
  painter.restore();
}

}  // namespace zorvan::settings
