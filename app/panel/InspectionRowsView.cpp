/*
 * Makes a single-selection list in which keys only move the current row and selection means
 * opening. selectionCommand keeps key events from selecting. keyPressEvent opens on plain Enter,
 * Return or Space. selectionChanged opens any selectable index that becomes selected. open moves
 * the current row without scrolling, clears the selection so the same card can be selected and
 * opened again, and emits opened.
 */
#include "app/panel/InspectionRowsView.h"

#include <QKeyEvent>

namespace zorvan::panel {

InspectionRowsView::InspectionRowsView(QWidget* parent) : SelectableRowsListView(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
}

QItemSelectionModel::SelectionFlags InspectionRowsView::selectionCommand(
    const QModelIndex& index, const QEvent* event) const {
  // A key only moves the current row; selecting would open it.
  if (event != nullptr &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
    return QItemSelectionModel::NoUpdate;
  }
  return SelectableRowsListView::selectionCommand(index, event);
}

void InspectionRowsView::keyPressEvent(QKeyEvent* event) {
  // The keypad modifier is masked out, so the keypad's Enter counts as plain. With any other
  // modifier the key goes to the base view.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Space:
      if (plain) {
        const QModelIndex current = currentIndex();
        // The key is accepted even when nothing opens, so Space never falls through to the base
        // view.
        if (current.isValid() && current.flags().testFlag(Qt::ItemIsSelectable)) open(current);
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  SelectableRowsListView::keyPressEvent(event);
}

void InspectionRowsView::selectionChanged(const QItemSelection& selected,
                                          const QItemSelection& deselected) {
  SelectableRowsListView::selectionChanged(selected, deselected);
  // Only the first selectable index opens; headers and notes without the selectable flag are
  // skipped.
  for (const QModelIndex& index : selected.indexes()) {
    if (index.flags().testFlag(Qt::ItemIsSelectable)) {
      open(index);
      return;
    }
  }
}

void InspectionRowsView::setCurrentRow(const QModelIndex& index) {
  const bool scrolls = hasAutoScroll();
  // Setting the current index would scroll it into view while auto-scroll is on. Turning it off
  // for the call keeps the scroll position, and the earlier setting is restored afterwards.
  setAutoScroll(false);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  setAutoScroll(scrolls);
}

void InspectionRowsView::open(const QModelIndex& index) {
  setCurrentRow(index);
  selectionModel()->clearSelection();
  emit opened(index);
}

}  // namespace zorvan::panel
