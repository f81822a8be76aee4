#pragma once

#include <optional>

// Draws an inspection card: the widget card of the detail page and the list's row delegate both
// paint through this, so a row and a card look the same.
//
// Layout (lengths in device-independent pixels), left to right, vertically centred, spacing 8:
// the symbol (16 px, secondary, in an 18 px wide frame); the title (13 px semibold) over the
// subtitle (11 px, secondary; only when not empty) with 4 between them; flexible space; the state
// (a 5 px dot in the tone's colour, 4, the label in 10.5 px medium, always at its full width); and
// in the list variant the "chevron.right" symbol (10 px, tertiary). Padding 11 left and right, 9
// top and bottom; at least 47 high; the card surface with corner radius 11, hovered only in the
// list variant, with the accent on hover.
//
// Text fitting: in the list variant title and subtitle take one line; a title that does not fit
// first shrinks, down to 0.86 of its size, and is then cut in the middle with an ellipsis; the
// subtitle is cut in the middle. In the detail variant both wrap to at most three lines at their
// full size, the third cut in the middle when more would follow. Line breaks inside a text end a
// line in the detail variant and read as spaces in the list variant. Texts are drawn as plain
// text, never as markup.
//
// The painter keeps caches of symbol and shadow images; it belongs to the thread that paints with
// it (the main thread for widgets).

#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QStringList>

#include "app/panel/logic/GlassSurface.h"
#include "app/panel/logic/InspectionCardModel.h"
#include "app/shell/icons/Symbols.h"

class QPainter;

namespace zorvan::panel {

enum class CardVariant { list, detail };

struct CardTextLines {
  QFont font;  // the given font, or a smaller one the single line was shrunk to
  QStringList lines;
  qreal lineHeight = 0;  // of the given font, so a shrunk line keeps the height of its row
};

// Where each part of a card goes in a given rectangle.
struct InspectionCardLayout {
  QRectF card;
  QRectF icon;
  QRectF title;     // empty when there is no title
  QRectF subtitle;  // empty when there is no subtitle
  QRectF dot;
  QRectF state;
  QRectF chevron;  // empty in the detail variant
  CardTextLines titleLines;
  CardTextLines subtitleLines;
  QFont stateFont;
};

class InspectionCardPainter {
 public:
  static constexpr qreal kCornerRadius = 11;
  static constexpr qreal kPaddingX = 11;
  static constexpr qreal kPaddingY = 9;
  static constexpr qreal kMinHeight = 47;
  static constexpr qreal kSpacing = 8;
  static constexpr qreal kIconFrame = 18;
  static constexpr qreal kIconSize = 16;
  static constexpr qreal kTextSpacing = 4;
  static constexpr qreal kDotSize = 5;
  static constexpr qreal kChevronSize = 10;
  static constexpr qreal kTitleMinScale = 0.86;
  static constexpr int kDetailLines = 3;

  static InspectionCardLayout layout(const InspectionCardContent& content, const QRectF& rect,
                                     CardVariant variant);
  // The whole text of the part of the card at `point` (its title or its subtitle, which may be
  // shown cut), or nothing elsewhere.
  static std::optional<QString> textAt(const InspectionCardContent& content, const QRectF& rect,
                                       CardVariant variant, QPointF point);
  // The height the card takes at `width`.
  static qreal heightForWidth(const InspectionCardContent& content, qreal width,
                              CardVariant variant);
  // The surface style of the card in that state.
  static SurfaceStyle surfaceStyle(CardVariant variant, bool hovered, const QPalette& palette);

  // Paints the card into `rect`, its shadow (around the rectangle) too unless `withShadow` is
  // false (a widget cannot paint outside itself; its parent paints the shadow then).
  void paint(QPainter& painter, const QRectF& rect, const InspectionCardContent& content,
             CardVariant variant, bool hovered, const QPalette& palette, bool withShadow = true);
  // The keyboard focus of a list card in `rect`: a 1.5 px border in the highlight colour along
  // the card's edge, without a fill.
  static void paintFocus(QPainter& painter, const QRectF& rect, const QPalette& palette);

 private:
  shell::SymbolCache m_symbols;
  ShadowCache m_shadows;
};

// The lines one under the other from the top of `area`, each vertically centred in its line
// height, in `color`; plain text.
void drawTextLines(QPainter& painter, const CardTextLines& text, const QRectF& area,
                   const QColor& color);

// `text` fitted into `width`: on at most `maxLines` lines of `font`, shrunk first down to
// `minScale` of its size when it is to be one line (see above).
CardTextLines fitText(const QString& text, const QFont& font, qreal width, int maxLines,
                      qreal minScale);

}  // namespace zorvan::panel
