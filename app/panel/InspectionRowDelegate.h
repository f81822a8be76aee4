#pragma once

// Paints the items of an inspection list (InspectionListItems) and measures them: section
// headers, coverage notes and cards (through InspectionCardPainter, hovered under the pointer).
// Items the view hosts as widgets (the empty panel, a coverage note with its link) are measured
// by that widget's height for the whole width, its insets included. Every other item is inset 16
// left and right and followed by the stack's spacing of 8; the last one by the bottom padding
// of 12.
//
// A card's tooltip is its whole title over the title, its whole subtitle over the subtitle and
// both elsewhere on the card, shown as plain text. The current card carries the keyboard focus
// ring while the list has the focus.

#include <QStyledItemDelegate>

#include "app/panel/logic/InspectionCardPainter.h"

class QAbstractItemView;

namespace zorvan::panel {

class InspectionRowDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kPaddingX = 16;
  static constexpr int kSpacing = 8;
  static constexpr int kBottomPadding = 12;
  static constexpr int kHeaderTop = 2;
  static constexpr int kHeaderSpacing = 6;
  static constexpr int kNoteSymbol = 12;
  static constexpr int kNoteSpacing = 5;

  explicit InspectionRowDelegate(QAbstractItemView* view);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // The height of a coverage note's text at `width` (the whole item's inner width).
  static int noteHeight(const QString& text, int width);
  // The inner rectangle of an item: its rectangle without the inset and the spacing after it.
  static QRect innerRect(const QRect& itemRect, bool last);

 private:
  QAbstractItemView* m_view;
  mutable InspectionCardPainter m_cards;
};

// Paints a coverage note (the orange "info.circle", then the text in the secondary style,
// wrapping) into `rect`.
void paintCoverageNote(QPainter& painter, const QRect& rect, const QString& text,
                       const QPalette& palette);

}  // namespace zorvan::panel
