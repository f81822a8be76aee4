#pragma once

// How the settings sidebar draws its rows: sizes, the layout of a check row, the colours, and one
// painter for every kind of row (the list's delegate only hands it the row and its state).
//
// A pane row is the symbol chip and the title; the about row the application icon (20 x 20; the
// about entry's chip when there is no icon) and the title; the header the "Checks" text with the
// enabled count at its trailing end; a check row its 16 x 16 symbol, its name on one line, then
// the count (or, while scanning, a small spinning indicator) and the detected dot, all at
// kDisabledRowOpacity when the check is hidden. The notice wraps in the caption style; the Clear
// Filters row is a real button laid over the row by the view, so nothing is painted for it. All
// texts are drawn as plain text and elided at the end when too long.
//
// Colours follow the palette: primary is the window text, secondary and tertiary are that colour
// at lower opacity, the accent is the highlight. A selected row is filled with the accent while
// the list has focus (its texts and symbols then in the highlighted-text colour), else with a
// faint shade of the window text.
//
// Needs a QGuiApplication (fonts and symbol rendering); main thread, like every painter.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRectF>
#include <functional>
#include <optional>

#include "app/settings/logic/SettingsSidebarRows.h"

namespace zorvan::settings {

inline constexpr qreal kSidebarRowHeight = 28;
inline constexpr qreal kSidebarHeaderTopSpace = 8;
inline constexpr qreal kSidebarRowPadding = 8;  // leading and trailing, inside the row
inline constexpr qreal kSidebarRowSpacing = 8;
inline constexpr qreal kSidebarHeaderCountInset = 10;
inline constexpr qreal kSidebarSelectionRadius = 5;
inline constexpr qreal kProviderSymbolSize = 16;
inline constexpr qreal kAboutIconSize = 20;
inline constexpr qreal kDetectedDotSize = 6;
inline constexpr qreal kDetectedDisabledOpacity = 0.6;
inline constexpr qreal kDisabledRowOpacity = 0.62;
inline constexpr qreal kSpinnerSize = 10;
inline constexpr qreal kMinimumFlexibleSpace = 4;

// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

QColor sidebarPrimaryColor(const QPalette& palette);
QColor sidebarSecondaryColor(const QPalette& palette);
QColor sidebarTertiaryColor(const QPalette& palette);
QColor sidebarAccentColor(const QPalette& palette);
// The system green.
QColor sidebarDetectedColor();

// Where the about row's application icon comes from: the icon at 20 x 20 points (made from at most
// 60 pixels), or a null image when it cannot be made.
using SidebarAppIconSource = std::function<QImage()>;

struct SidebarRowPaintState {
  QPalette palette;
  QFont font;  // the body font the text styles are relative to
  bool selected = false;
  bool focused = false;    // the list has keyboard focus
  qreal spinnerPhase = 0;  // 0 to 1, one turn of the scanning indicator
  QImage aboutIcon;        // null: the about entry's chip
};

struct ProviderRowLayout {
  QRectF symbol;
  QRectF name;
  QRectF trailing;  // the count or the indicator; empty when neither is shown
  std::optional<QRectF> dot;
};

ProviderRowLayout providerRowLayout(const QRectF& rect, const SettingsSidebarProviderRow& row,
                                    const QFont& font);

// The height of `row` in a list `width` wide.
qreal sidebarRowHeight(const SettingsSidebarRow& row, const QFont& font, qreal width);

void paintSidebarRow(QPainter& painter, const QRectF& rect, const SettingsSidebarRow& row,
                     const SidebarRowPaintState& state);

}  // namespace zorvan::settings
