#pragma once

// The application's own symbol set: small line drawings keyed by symbol names such as "shield",
// "lock.shield.fill" or "chevron.backward", shared by the panel, the settings window and the tray.
//
// Each drawing is an SVG on a 24 x 24 grid, compiled into the library as a resource. Drawings are
// black on transparent; white parts cut holes (a check mark cut out of a filled shield), so an
// image comes out in any one colour. The weight scales every stroke width, from light (0.8) to
// bold (1.4) of the regular drawing.
//
// symbolImage() renders on every call (an SVG parse and a raster pass); SymbolCache keeps what it
// rendered. An unknown name, a size of zero or less or a non-finite size gives a null image.
// Rendering needs a QGuiApplication (fonts are not used, but QImage painting is) and may run on
// any thread; a SymbolCache belongs to the thread that uses it.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zorvan::shell {

enum class SymbolWeight { light, regular, medium, semibold, bold };

// Every name of the set, sorted.
QStringList symbolNames();
bool hasSymbol(QStringView name);

// `name` drawn into a square of `size` device-independent pixels in `color`, at
// `devicePixelRatio` (the image has round(size * ratio) pixels a side and that ratio set).
QImage symbolImage(QStringView name, qreal size, const QColor& color,
                   SymbolWeight weight = SymbolWeight::regular, qreal devicePixelRatio = 1.0);

// Rendered symbols by name, size, colour, weight and ratio. When it holds `capacity` images it
// starts over empty: a panel draws a few dozen distinct symbols, so eviction is rare.
class SymbolCache {
 public:
  explicit SymbolCache(int capacity = 256) : m_capacity(capacity) {}

  QImage image(QStringView name, qreal size, const QColor& color,
               SymbolWeight weight = SymbolWeight::regular, qreal devicePixelRatio = 1.0);
  int size() const { return static_cast<int>(m_images.size()); }

 private:
  int m_capacity;
  QHash<QString, QImage> m_images;
};

}  // namespace zorvan::shell
