#include "app/panel/StyledLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace zorvan::panel {

StyledLabel::StyledLabel(UITheme::Foreground style, QWidget* parent)
    : QLabel(parent), m_style(style) {
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
}

void StyledLabel::setForeground(UITheme::Foreground style) {
  if (m_style == style) return;
  m_style = style;
  update();
}

void StyledLabel::paintEvent(QPaintEvent* /*event*/) {
  // QLabel draws plain text with the palette's window text; the same call with that colour
  // replaced by the style's keeps its layout (alignment, wrapping) exactly.
  QPainter painter(this);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, UITheme::foreground(this->palette(), m_style));
  int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
  QString shown = text();
  if (wordWrap()) {
    flags |= Qt::TextWordWrap;
  } else if (!shown.contains(QLatin1Char('\n'))) {
    // A single line squeezed by its layout ends in an ellipsis rather than being cut mid-glyph.
    shown = fontMetrics().elidedText(shown, Qt::ElideRight, contentsRect().width());
  }
  style()->drawItemText(&painter, contentsRect(), flags, palette, isEnabled(), shown,
                        QPalette::WindowText);
}

}  // namespace zorvan::panel
