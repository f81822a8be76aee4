#include "app/panel/StyledLabel.h"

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
  if (wordWrap()) flags |= Qt::TextWordWrap;
  style()->drawItemText(&painter, contentsRect(), flags, palette, isEnabled(), text(),
                        QPalette::WindowText);
}

}  // namespace zorvan::panel
