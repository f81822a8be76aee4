/*
 * Reads symbol SVGs from the compiled-in resource folder, reweights their strokes, renders them
 * into a square premultiplied image and recolours it. Each public entry checks the name before any
 * path is built and registers the resources before the first file access. symbolImage() chains
 * drawing(), QSvgRenderer and colorize(). SymbolCache::image() keys its results by every argument
 * and clears itself whole when full.
 */
#include "app/shell/icons/Symbols.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <mutex>

// A static library's resources are registered by hand; Q_INIT_RESOURCE must be called from the
// global namespace.
static void initSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace zorvan::shell {
namespace {

const QString kFolder = QStringLiteral(":/zorvan/symbols/");
const QString kSuffix = QStringLiteral(".svg");

void ensureResources() {
  static std::once_flag once;
  // call_once registers the resources a single time even when images render on several threads at
  // once.
  std::call_once(once, initSymbolResources);
}

// Names are lower-case words joined by dots, so no name can climb out of the symbol folder.
bool isWellFormedName(QStringView name) {
  if (name.isEmpty() || name.front() == u'.' || name.back() == u'.') return false;
  QChar previous;
  for (const QChar c : name) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    // Allows only a–z and 0–9, plus a dot that does not follow another dot: "lock.shield" passes,
    // while "lock..shield", ".lock" and "Lock" fail.
    if (!letter && !(c == u'.' && previous != u'.')) return false;
    previous = c;
  }
  return true;
}

qreal weightFactor(SymbolWeight weight) {
  switch (weight) {
    case SymbolWeight::light:
      return 0.8;
    case SymbolWeight::regular:
      return 1.0;
    case SymbolWeight::medium:
      return 1.12;
    case SymbolWeight::semibold:
      return 1.25;
    case SymbolWeight::bold:
      return 1.4;
  }
  return 1.0;
}

QByteArray drawing(QStringView name, SymbolWeight weight) {
  if (!isWellFormedName(name)) return {};
  ensureResources();
  QFile file(kFolder + name.toString() + kSuffix);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString svg = QString::fromUtf8(file.readAll());
  if (weight == SymbolWeight::regular) return svg.toUtf8();
  static const QRegularExpression strokeWidth(QStringLiteral(R"re(stroke-width="([0-9.]+)")re"));
  QString scaled;
  qsizetype copied = 0;
  // Copies the text between matches unchanged and rewrites each stroke-width attribute with two
  // decimals: stroke-width="2" at bold (1.4) becomes stroke-width="2.80". A width written in any
  // other form, such as inside a style attribute, does not match and keeps its value.
  for (auto it = strokeWidth.globalMatch(svg); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const qreal width = match.captured(1).toDouble() * weightFactor(weight);
    scaled += QStringView(svg).mid(copied, match.capturedStart() - copied);
    scaled += QStringLiteral("stroke-width=\"%1\"").arg(width, 0, 'f', 2);
    copied = match.capturedEnd();
  }
  scaled += QStringView(svg).mid(copied);
  return scaled.toUtf8();
}

// Turns the black-and-white drawing into `color`: black is ink, white over black removes it.
void colorize(QImage& image, const QColor& color) {
  const QRgb target = color.rgba();
  const int alpha = qAlpha(target);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Premultiplied: red is the white share of the coverage.
      const int ink = std::max(0, qAlpha(line[x]) - qRed(line[x]));
      // ink is coverage minus its white share: full black gives 255, and full white painted over
      // black gives 0. The target's alpha then scales it, so a colour with alpha 128 gives at most
      // 128.
      const int a = ink * alpha / 255;
      // Written back premultiplied, each channel scaled by the new alpha, as
      // Format_ARGB32_Premultiplied expects.
      line[x] = qRgba(qRed(target) * a / 255, qGreen(target) * a / 255, qBlue(target) * a / 255, a);
    }
  }
}

}  // namespace

QStringList symbolNames() {
  ensureResources();
  QStringList names;
  const QStringList files = QDir(kFolder).entryList({QStringLiteral("*.svg")}, QDir::Files);
  for (const QString& file : files) names.append(file.chopped(kSuffix.size()));
  names.sort();
  return names;
}

bool hasSymbol(QStringView name) {
  if (!isWellFormedName(name)) return false;
  ensureResources();
  return QFile::exists(kFolder + name.toString() + kSuffix);
}

QImage symbolImage(QStringView name, qreal size, const QColor& color, SymbolWeight weight,
                   qreal devicePixelRatio) {
  if (!std::isfinite(size) || !std::isfinite(devicePixelRatio) || devicePixelRatio <= 0) return {};
  const int pixels = static_cast<int>(std::lround(size * devicePixelRatio));
  // Caps the side at 4096 pixels; a size of 0.3 at ratio 1 rounds to 0 and is refused.
  if (pixels <= 0 || pixels > 4096) return {};
  const QByteArray svg = drawing(name, weight);
  if (svg.isEmpty()) return {};
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter is destroyed at the end of this block, before colorize() touches the pixels.
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
  }
  colorize(image, color);
  image.setDevicePixelRatio(devicePixelRatio);
  return image;
}

QImage SymbolCache::image(QStringView name, qreal size, const QColor& color, SymbolWeight weight,
                          qreal devicePixelRatio) {
  // Size and ratio are both part of the key, so the same symbol at ratio 1 and at ratio 2 becomes
  // two entries.
  const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(name)
                          .arg(size)
                          .arg(color.rgba())
                          .arg(static_cast<int>(weight))
                          .arg(devicePixelRatio);
  if (const auto found = m_images.constFind(key); found != m_images.constEnd()) return *found;
  // The whole cache is emptied before the insert, so with capacity 256 it holds at most 256
  // images. Null images from unknown names are cached too.
  if (m_images.size() >= m_capacity) m_images.clear();
  QImage image = symbolImage(name, size, color, weight, devicePixelRatio);
  m_images.insert(key, image);
  return image;
}

}  // namespace zorvan::shell
