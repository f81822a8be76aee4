#pragma once

// Draws one change of the timeline as a card: the dot (6 px, in its tone) on the title's first
// baseline, then, 8 to its right, a column (spacing 5) of the title (body bold), the name line
// (sub font, at most two lines, the second cut in the middle), the values line (sub font,
// secondary) and the time line (10 px, secondary). Padding 11 on all sides; the resting card
// surface with corner radius 10. Long texts wrap; every text is drawn as plain text.
//
// The delegate of the timeline's list and the benchmark paint through this. It keeps caches of
// shadow images; it belongs to the thread that paints with it.

#include <QPalette>
#include <QRectF>

#include "app/panel/logic/ChangeTimeline.h"
#include "app/panel/logic/GlassSurface.h"
#include "app/panel/logic/InspectionCardPainter.h"

class QPainter;

namespace zorvan::panel {

struct ChangeRowContent {
  ChangeRowTexts texts;
  QString time;

  friend bool operator==(const ChangeRowContent&, const ChangeRowContent&) = default;
};

struct ChangeRowLayout {
  QRectF dot;
  QRectF title;
  QRectF name;  // empty without a name line
  QRectF values;
  QRectF time;
  CardTextLines titleLines;
  CardTextLines nameLines;
  CardTextLines valuesLines;
  CardTextLines timeLines;
  qreal height = 0;
};

class ChangeRowPainter {
 public:
  static constexpr qreal kPadding = 11;
  static constexpr qreal kDotSize = 6;
  static constexpr qreal kSpacing = 8;
  static constexpr qreal kLineSpacing = 5;
  static constexpr qreal kTimeSize = 10;
  static constexpr int kNameLines = 2;

  static ChangeRowLayout layout(const ChangeRowContent& content, const QRectF& rect);
  static qreal heightForWidth(const ChangeRowContent& content, qreal width);
  static QColor dotColor(DotTone tone, const QPalette& palette);
  static SurfaceStyle surfaceStyle(const QPalette& palette);

  void paint(QPainter& painter, const QRectF& rect, const ChangeRowContent& content,
             const QPalette& palette);

 private:
  ShadowCache m_shadows;
};

}  // namespace zorvan::panel
