/*
 * Paints and measures each row of an InspectionListItems model by its kind. itemOf finds the item
 * behind an index, and innerRect removes the side inset and the gap after the row. paint and
 * sizeHint both switch on the kind, so a row is drawn in the height it was measured at. Cards go
 * through the shared InspectionCardPainter, notes through paintCoverageNote, and headers are drawn
 * here. Rows the view hosts as widgets are not painted here and are measured by their widget.
 */
#include "app/panel/InspectionRowDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QToolTip>

#include "app/panel/logic/InspectionListItems.h"
#include "app/panel/logic/PlainToolTip.h"
#include "app/panel/logic/UITheme.h"
#include "app/shell/icons/Symbols.h"

namespace zorvan::panel {

namespace {

// Returns null for an index of another model or outside its rows. In that case paint draws
// nothing, sizeHint gives an empty size and helpEvent falls back to the base delegate.
const ListItem* itemOf(const QModelIndex& index) {
  const auto* items = qobject_cast<const InspectionListItems*>(index.model());
  if (items == nullptr || index.row() < 0 || index.row() >= items->rowCount()) return nullptr;
  return &items->item(index.row());
}

// The last row ends with kBottomPadding instead of kSpacing, both in innerRect and in sizeHint.
bool isLast(const QModelIndex& index) { return index.row() == index.model()->rowCount() - 1; }

// The header line is as tall as the taller of its two fonts (title and count), plus kHeaderTop
// above them.
int headerHeight() {
  return InspectionRowDelegate::kHeaderTop +
         std::max(QFontMetrics(UITheme::bodyBoldFont()).height(),
                  QFontMetrics(UITheme::subBoldFont()).height());
}

}  // namespace

InspectionRowDelegate::InspectionRowDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view) {}

// Example: a 300-wide row at x 0 that is not last becomes x 16 to 284, and its bottom loses 8. The
// last row loses 12 instead.
QRect InspectionRowDelegate::innerRect(const QRect& itemRect, bool last) {
  return itemRect.adjusted(kPaddingX, 0, -kPaddingX, last ? -kBottomPadding : -kSpacing);
}

// Takes off the symbol and its gap, as paintCoverageNote does, and measures the wrapped text in a
// box tall enough not to clip it. The width is floored at 1 so a very narrow view still measures.
// Example: width 268 leaves 251 for the text.
int InspectionRowDelegate::noteHeight(const QString& text, int width) {
  const QFontMetrics metrics(UITheme::subFont());
  const int textWidth = std::max(1, width - kNoteSymbol - kNoteSpacing);
  return metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text).height();
}

void paintCoverageNote(QPainter& painter, const QRect& rect, const QString& text,
                       const QPalette& palette) {
  using D = InspectionRowDelegate;
  const QFontMetrics metrics(UITheme::subFont());
  // The symbol is rendered at the device's pixel ratio, so it is not blurred on high-density
  // screens.
  const QImage symbol =
      shell::symbolImage(u"info.circle", D::kNoteSymbol, UITheme::orange(palette),
                         shell::SymbolWeight::regular, painter.device()->devicePixelRatioF());
  // On the first line's baseline: the symbol's centre at the middle of the first line.
  painter.drawImage(QPointF(rect.left(), rect.top() + (metrics.height() - D::kNoteSymbol) / 2.0),
                    symbol);
  painter.setFont(UITheme::subFont());
  painter.setPen(UITheme::foreground(palette, UITheme::Foreground::secondary));
  painter.drawText(rect.adjusted(D::kNoteSymbol + D::kNoteSpacing, 0, 0, 0),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

void InspectionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const ListItem* item = itemOf(index);
  if (item == nullptr) return;
  // This is the same inner rectangle sizeHint budgets for, so the drawing fills exactly the
  // measured height.
  const QRect inner = innerRect(option.rect, isLast(index));
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  switch (item->kind) {
    case ItemKind::header: {
      const QRect line = inner.adjusted(0, kHeaderTop, 0, 0);
      const QFontMetrics titleMetrics(UITheme::bodyBoldFont());
      const QFontMetrics countMetrics(UITheme::subBoldFont());
      const int countWidth = countMetrics.horizontalAdvance(item->count);
      // A pixel of slack: the measured advance can round below what the painter needs.
      const int available = line.width() - countWidth - kHeaderSpacing;
      const int natural = titleMetrics.horizontalAdvance(item->text) + 2;
      // The title keeps its natural width when it fits beside the count. Otherwise it is cut to
      // the space left and elided, and the count is drawn right after it. Example: a 268 line with
      // a 20-wide count leaves 242, so a title of natural width 250 is elided to 242.
      const int titleWidth = std::min(natural, available);
      painter->setFont(UITheme::bodyBoldFont());
      painter->setPen(option.palette.color(QPalette::WindowText));
      painter->drawText(QRect(line.left(), line.top(), titleWidth, line.height()),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        natural <= available
                            ? item->text
                            : titleMetrics.elidedText(item->text, Qt::ElideRight, titleWidth));
      painter->setFont(UITheme::subBoldFont());
      painter->setPen(UITheme::foreground(option.palette, UITheme::Foreground::secondary));
      painter->drawText(
          QRect(line.left() + titleWidth + kHeaderSpacing, line.top(), countWidth, line.height()),
          Qt::AlignLeft | Qt::AlignVCenter, item->count);
      break;
    }
    case ItemKind::note:
    case ItemKind::coverage:
      // A note hosted as a widget (the one with a link) draws itself; painting the text here as
      // well would show it twice.
      if (m_view->indexWidget(index) == nullptr)
        paintCoverageNote(*painter, inner, item->text, option.palette);
      break;
    case ItemKind::card:
      m_cards.paint(*painter, QRectF(inner), item->card, CardVariant::list,
                    (option.state & QStyle::State_MouseOver) != 0, option.palette);
      // The keyboard's current row, while the list has the focus.
      if ((option.state & QStyle::State_HasFocus) != 0) {
        InspectionCardPainter::paintFocus(*painter, QRectF(inner), option.palette);
      }
      break;
    // Empty rows draw nothing; sizeHint gives them one line of the view's font.
    case ItemKind::empty:
      break;
  }
  // Restoring undoes the font, pen and antialiasing changes so they do not carry over to the next
  // row.
  painter->restore();
}

bool InspectionRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  // Only tooltip events over card rows are handled here; any other event or row goes to the base
  // delegate.
  const ListItem* item = event->type() == QEvent::ToolTip ? itemOf(index) : nullptr;
  if (item == nullptr || item->kind != ItemKind::card) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  // Over the title its whole text, over the subtitle its whole text, elsewhere on the card both.
  const auto part = InspectionCardPainter::textAt(
      item->card, QRectF(innerRect(option.rect, isLast(index))), CardVariant::list, event->pos());
  // textAt names the title or subtitle under the pointer. Elsewhere it yields none, and the row's
  // ToolTipRole text is shown. Passing option.rect hides the tooltip once the pointer leaves that
  // row.
  const QString text = part ? *part : index.data(Qt::ToolTipRole).toString();
  QToolTip::showText(event->globalPos(), plainToolTip(text), view, option.rect);
  return true;
}

QSize InspectionRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  const ListItem* item = itemOf(index);
  if (item == nullptr) return {};
  // The width comes from the viewport, not option.rect, so every row spans the visible width and
  // is measured again at the new width.
  const int itemWidth = m_view->viewport()->width();
  const int width = std::max(1, itemWidth - 2 * kPaddingX);
  // A hosted widget brings its own insets and spacing.
  if (QWidget* hosted = m_view->indexWidget(index)) {
    // A hosted widget gets the whole item width, not the inset width, because it carries its own
    // insets. heightForWidth is preferred so that wrapping content is measured at that width.
    return {itemWidth, hosted->hasHeightForWidth() ? hosted->heightForWidth(itemWidth)
                                                   : hosted->sizeHint().height()};
  }
  int height = 0;
  {
    switch (item->kind) {
      case ItemKind::header:
        height = headerHeight();
        break;
      case ItemKind::note:
      case ItemKind::coverage:
        height = noteHeight(item->text, width);
        break;
      case ItemKind::card:
        // Rounding up keeps the row from being shorter than the card's fractional height.
        height = static_cast<int>(
            std::ceil(InspectionCardPainter::heightForWidth(item->card, width, CardVariant::list)));
        break;
      case ItemKind::empty:
        height = option.fontMetrics.height();
        break;
    }
  }
  // Adds the same trailing gap that innerRect removes when painting.
  return {itemWidth, height + (isLast(index) ? kBottomPadding : kSpacing)};
}

}  // namespace zorvan::panel
