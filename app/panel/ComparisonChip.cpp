#include "app/panel/ComparisonChip.h"

#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include "app/panel/PlainToolTipWidget.h"
#include "app/panel/logic/UITheme.h"
#include "app/shell/icons/Symbols.h"

namespace zorvan::panel {

namespace {

constexpr qreal kLabelSize = 10.5;
constexpr qreal kSymbolSize = 11;
constexpr qreal kMarkSize = 8;

bool isConflicts(const QString& mode) {
  constexpr std::string_view kConflicts = InspectionList::kConflicts;
  return mode == QLatin1String(kConflicts.data(), static_cast<qsizetype>(kConflicts.size()));
}

QFont labelFont() { return UITheme::systemFont(kLabelSize, QFont::Medium); }

QFont countFont() {
  QFont font = labelFont();
  return font;
}

}  // namespace

ComparisonChipButton::ComparisonChipButton(bool symbols, QWidget* parent)
    : QAbstractButton(parent), m_symbols(symbols) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void ComparisonChipButton::setChip(const ComparisonChip& chip, const PanelText& text,
                                   const QString& count) {
  m_mode = chip.mode;
  m_word = text.text(isConflicts(chip.mode) ? "differentShort" : "matchedShort");
  m_count = count;
  const QString name = text.text(chip.mode.toStdString());
  setObjectName(QStringLiteral("comparison-") + chip.mode);
  setPlainToolTip(*this, name);
  setAccessibleName(name + u' ' + QString::number(chip.count));
  {
    const QSignalBlocker quiet(this);
    setChecked(chip.selected);
  }
  setEnabled(chip.enabled);
  updateGeometry();
  update();
}

QColor ComparisonChipButton::tint() const {
  return isConflicts(m_mode) ? UITheme::orange(palette()) : UITheme::accent(palette());
}

QSize ComparisonChipButton::sizeHint() const {
  const QFontMetricsF label(labelFont());
  const QFontMetricsF digits(countFont());
  qreal width = m_symbols ? kSymbolSize : label.horizontalAdvance(m_word);
  width += kSpacing + digits.horizontalAdvance(m_count);
  if (isChecked()) width += kSpacing + kMarkSize;
  const qreal height = std::max(label.height(), kSymbolSize);
  return {static_cast<int>(std::ceil(width + 2 * kPaddingX)),
          static_cast<int>(std::ceil(height + 2 * kPaddingY))};
}

void ComparisonChipButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  const QColor chipTint = tint();
  const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? chipTint : UITheme::withOpacity(chipTint, 0.09));
  painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  QColor ink = Qt::white;
  if (!isChecked()) {
    ink = isConflicts(m_mode) ? chipTint
                              : UITheme::foreground(palette(), UITheme::Foreground::secondary);
  }
  qreal x = kPaddingX;
  const qreal mid = height() / 2.0;
  const qreal ratio = devicePixelRatioF();
  if (m_symbols) {
    const QImage symbol =
        shell::symbolImage(isConflicts(m_mode) ? u"exclamationmark.triangle" : u"link", kSymbolSize,
                           ink, shell::SymbolWeight::medium, ratio);
    painter.drawImage(QPointF(x, mid - kSymbolSize / 2), symbol);
    x += kSymbolSize;
  } else {
    painter.setFont(labelFont());
    painter.setPen(ink);
    const qreal wordWidth = QFontMetricsF(labelFont()).horizontalAdvance(m_word);
    painter.drawText(QRectF(x, 0, wordWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_word);
    x += wordWidth;
  }
  x += kSpacing;
  painter.setFont(countFont());
  painter.setPen(ink);
  const qreal countWidth = QFontMetricsF(countFont()).horizontalAdvance(m_count);
  painter.drawText(QRectF(x, 0, countWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_count);
  x += countWidth + kSpacing;
  if (isChecked()) {
    const QImage mark =
        shell::symbolImage(u"xmark", kMarkSize, ink, shell::SymbolWeight::semibold, ratio);
    painter.drawImage(QPointF(x, mid - kMarkSize / 2), mark);
  }
}

}  // namespace zorvan::panel
