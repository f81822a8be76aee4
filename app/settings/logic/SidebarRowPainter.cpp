#include "app/settings/logic/SidebarRowPainter.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

#include "app/settings/logic/PainterScale.h"
#include "app/settings/logic/SettingsIconChip.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/text/TextStyles.h"

namespace zorvan::settings {
namespace {

constexpr qreal kSecondaryOpacity = 0.55;
constexpr qreal kTertiaryOpacity = 0.3;
constexpr qreal kUnfocusedSelectionOpacity = 0.1;
constexpr qreal kNoticeVerticalPadding = 4;
constexpr int kSpinnerSpokes = 8;

QFont headerFont(const QFont& base) {
  QFont font = shell::textStyleFont(shell::TextStyle::subheadline, base);
  font.setWeight(QFont::DemiBold);
  return font;
}

QFont countFont(const QFont& base) {
  return shell::textStyleFont(shell::TextStyle::caption2, base);
}

QFont noticeFont(const QFont& base) {
  return shell::textStyleFont(shell::TextStyle::caption, base);
}

// The text area of a notice `width` wide.
qreal noticeTextWidth(qreal width) { return std::max(1.0, width - 2 * kSidebarRowPadding); }

struct Colors {
  QColor primary;
  QColor secondary;
  QColor tertiary;
};

Colors rowColors(const SidebarRowPaintState& state) {
  if (state.selected && state.focused) {
    const QColor text = state.palette.color(QPalette::HighlightedText);
    return {text, withOpacity(text, 0.85), withOpacity(text, 0.7)};
  }
  return {sidebarPrimaryColor(state.palette), sidebarSecondaryColor(state.palette),
          sidebarTertiaryColor(state.palette)};
}

void drawElided(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                const QColor& color, Qt::Alignment alignment = Qt::AlignLeft) {
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(rect, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                   metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

void drawSymbol(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
  const QImage image = shell::symbolImage(name, rect.width(), color, shell::SymbolWeight::regular,
                                          painterDeviceScale(painter));
  if (!image.isNull()) painter.drawImage(rect, image);
}

// The platform's small indeterminate indicator: spokes whose brightness runs round.
void drawSpinner(QPainter& painter, const QRectF& rect, const QColor& color, qreal phase) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(rect.center());
  const qreal outer = rect.width() / 2;
  const int lead = static_cast<int>(std::floor(phase * kSpinnerSpokes)) % kSpinnerSpokes;
  for (int i = 0; i < kSpinnerSpokes; ++i) {
    const int age = (lead - i + kSpinnerSpokes) % kSpinnerSpokes;
    painter.setPen(QPen(withOpacity(color, 1.0 - 0.8 * age / kSpinnerSpokes), outer * 0.26,
                        Qt::SolidLine, Qt::RoundCap));
    const qreal angle = 2 * M_PI * i / kSpinnerSpokes - M_PI / 2;
    const QPointF direction(std::cos(angle), std::sin(angle));
    painter.drawLine(direction * outer * 0.45, direction * outer * 0.9);
  }
  painter.restore();
}

void paintSelection(QPainter& painter, const QRectF& rect, const SidebarRowPaintState& state) {
  if (!state.selected) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect, kSidebarSelectionRadius, kSidebarSelectionRadius);
  painter.fillPath(shape, state.focused ? sidebarAccentColor(state.palette)
                                        : withOpacity(sidebarPrimaryColor(state.palette),
                                                      kUnfocusedSelectionOpacity));
  painter.restore();
}

// The title after a 20-point leading image.
QRectF titleRect(const QRectF& rect) {
  const qreal left = rect.left() + kSidebarRowPadding + kIconChipSize + kSidebarRowSpacing;
  return QRectF(left, rect.top(), rect.right() - kSidebarRowPadding - left, rect.height());
}

QPointF leadingImageOrigin(const QRectF& rect) {
  return {rect.left() + kSidebarRowPadding, rect.center().y() - kIconChipSize / 2};
}

void paintPaneRow(QPainter& painter, const QRectF& rect, const SettingsSidebarPaneRow& row,
                  const SidebarRowPaintState& state) {
  paintSettingsIconChip(painter, leadingImageOrigin(rect), row.systemImage, row.color);
  drawElided(painter, titleRect(rect), row.title, state.font, rowColors(state).primary);
}

void paintAboutRow(QPainter& painter, const QRectF& rect, const SettingsSidebarAboutRow& row,
                   const SidebarRowPaintState& state) {
  const QPointF origin = leadingImageOrigin(rect);
  if (state.aboutIcon.isNull()) {
    const SettingsSidebarAppPane& about = settingsSidebarAppPanes().back();
    paintSettingsIconChip(painter, origin, about.systemImage, about.color);
  } else {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = state.aboutIcon.deviceIndependentSize();
    size.scale(kAboutIconSize, kAboutIconSize, Qt::KeepAspectRatio);
    const QPointF centered =
        origin + QPointF((kAboutIconSize - size.width()) / 2, (kAboutIconSize - size.height()) / 2);
    painter.drawImage(QRectF(centered, size), state.aboutIcon);
    painter.restore();
  }
  drawElided(painter, titleRect(rect), row.title, state.font, rowColors(state).primary);
}

void paintHeader(QPainter& painter, const QRectF& rect, const SettingsSidebarChecksHeader& row,
                 const SidebarRowPaintState& state) {
  const QRectF line(rect.left() + kSidebarRowPadding, rect.top() + kSidebarHeaderTopSpace,
                    rect.width() - 2 * kSidebarRowPadding - kSidebarHeaderCountInset,
                    rect.height() - kSidebarHeaderTopSpace);
  const QFont font = headerFont(state.font);
  const qreal countWidth = QFontMetricsF(font).horizontalAdvance(row.count);
  drawElided(painter, line.adjusted(0, 0, -(countWidth + kMinimumFlexibleSpace), 0), row.title,
             font, sidebarSecondaryColor(state.palette));
  drawElided(painter, line, row.count, font, sidebarTertiaryColor(state.palette), Qt::AlignRight);
}

void paintProviderRow(QPainter& painter, const QRectF& rect, const SettingsSidebarProviderRow& row,
                      const SidebarRowPaintState& state) {
  const Colors colors = rowColors(state);
  const QColor foreground = row.isEnabled ? colors.primary : colors.secondary;
  const ProviderRowLayout layout = providerRowLayout(rect, row, state.font);
  painter.save();
  painter.setOpacity(painter.opacity() * (row.isEnabled ? 1.0 : kDisabledRowOpacity));
  drawSymbol(painter, layout.symbol, row.provider.icon, foreground);
  drawElided(painter, layout.name, row.provider.displayName, state.font, foreground);
  if (row.isScanning) {
    drawSpinner(painter, layout.trailing, colors.secondary, state.spinnerPhase);
  } else if (!row.countText.isEmpty()) {
    drawElided(painter, layout.trailing, row.countText, countFont(state.font), colors.secondary,
               Qt::AlignRight);
  }
  if (layout.dot) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(row.isEnabled ? sidebarDetectedColor()
                                   : withOpacity(colors.secondary, kDetectedDisabledOpacity));
    painter.drawEllipse(*layout.dot);
  }
  painter.restore();
}

QRectF noticeTextRect(const QRectF& rect) {
  return rect.adjusted(kSidebarRowPadding, kNoticeVerticalPadding, -kSidebarRowPadding,
                       -kNoticeVerticalPadding);
}

}  // namespace

QColor withOpacity(QColor color, qreal opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QColor sidebarPrimaryColor(const QPalette& palette) { return palette.color(QPalette::WindowText); }

QColor sidebarSecondaryColor(const QPalette& palette) {
  return withOpacity(sidebarPrimaryColor(palette), kSecondaryOpacity);
}

QColor sidebarTertiaryColor(const QPalette& palette) {
  return withOpacity(sidebarPrimaryColor(palette), kTertiaryOpacity);
}

QColor sidebarAccentColor(const QPalette& palette) { return palette.color(QPalette::Highlight); }

QColor sidebarDetectedColor() { return QColor(52, 199, 89); }

ProviderRowLayout providerRowLayout(const QRectF& rect, const SettingsSidebarProviderRow& row,
                                    const QFont& font) {
  ProviderRowLayout layout;
  const qreal middle = rect.center().y();
  qreal right = rect.right() - kSidebarRowPadding;
  if (row.isDetected) {
    layout.dot = QRectF(right - kDetectedDotSize, middle - kDetectedDotSize / 2, kDetectedDotSize,
                        kDetectedDotSize);
    right -= kDetectedDotSize + kSidebarRowSpacing;
  }
  qreal trailingWidth = 0;
  if (row.isScanning) {
    trailingWidth = kSpinnerSize;
  } else if (!row.countText.isEmpty()) {
    trailingWidth = QFontMetricsF(countFont(font)).horizontalAdvance(row.countText);
  }
  if (trailingWidth > 0) {
    const qreal height = row.isScanning ? kSpinnerSize : rect.height();
    layout.trailing = QRectF(right - trailingWidth, middle - height / 2, trailingWidth, height);
    right -= trailingWidth;
  }
  const qreal left = rect.left() + kSidebarRowPadding;
  layout.symbol =
      QRectF(left, middle - kProviderSymbolSize / 2, kProviderSymbolSize, kProviderSymbolSize);
  const qreal nameLeft = left + kProviderSymbolSize + kSidebarRowSpacing;
  layout.name = QRectF(nameLeft, rect.top(),
                       std::max(0.0, right - kMinimumFlexibleSpace - nameLeft), rect.height());
  return layout;
}

qreal sidebarRowHeight(const SettingsSidebarRow& row, const QFont& font, qreal width) {
  if (std::holds_alternative<SettingsSidebarChecksHeader>(row)) {
    return kSidebarRowHeight + kSidebarHeaderTopSpace;
  }
  if (const auto* notice = std::get_if<SettingsSidebarNoticeRow>(&row)) {
    const QFontMetricsF metrics(noticeFont(font));
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, noticeTextWidth(width), 10000),
                             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, notice->text);
    return std::ceil(bounds.height()) + 2 * kNoticeVerticalPadding;
  }
  return kSidebarRowHeight;
}

void paintSidebarRow(QPainter& painter, const QRectF& rect, const SettingsSidebarRow& row,
                     const SidebarRowPaintState& state) {
  painter.save();
  paintSelection(painter, rect, state);
  if (const auto* pane = std::get_if<SettingsSidebarPaneRow>(&row)) {
    paintPaneRow(painter, rect, *pane, state);
  } else if (const auto* about = std::get_if<SettingsSidebarAboutRow>(&row)) {
    paintAboutRow(painter, rect, *about, state);
  } else if (const auto* header = std::get_if<SettingsSidebarChecksHeader>(&row)) {
    paintHeader(painter, rect, *header, state);
  } else if (const auto* check = std::get_if<SettingsSidebarProviderRow>(&row)) {
    paintProviderRow(painter, rect, *check, state);
  } else if (const auto* notice = std::get_if<SettingsSidebarNoticeRow>(&row)) {
    painter.setFont(noticeFont(state.font));
    painter.setPen(sidebarSecondaryColor(state.palette));
    painter.drawText(noticeTextRect(rect), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                     notice->text);
  }
  painter.restore();
}

}  // namespace zorvan::settings
