#include "app/panel/SelectableRowsListView.h"

namespace zorvan::panel {

bool SelectableRowsListView::selectable(int row) const {
  return model()
      ->flags(model()->index(row, modelColumn(), rootIndex()))
      .testFlag(Qt::ItemIsSelectable);
}

QModelIndex SelectableRowsListView::search(int from, int step) const {
  const int count = model()->rowCount(rootIndex());
  for (int row = from; row >= 0 && row < count; row += step) {
    if (selectable(row)) return model()->index(row, modelColumn(), rootIndex());
  }
  return {};
}

QModelIndex SelectableRowsListView::moveCursor(CursorAction cursorAction,
                                               Qt::KeyboardModifiers modifiers) {
  if (model() == nullptr) return {};
  const int count = model()->rowCount(rootIndex());
  const QModelIndex current = currentIndex();
  const int row = current.isValid() ? current.row() : -1;
  QModelIndex target;
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
      target = search(row < 0 ? count - 1 : row - 1, -1);
      break;
    case MoveDown:
    case MoveNext:
      target = search(row + 1, 1);
      break;
    case MoveHome:
      target = search(0, 1);
      break;
    case MoveEnd:
      target = search(count - 1, -1);
      break;
    default:
      target = QListView::moveCursor(cursorAction, modifiers);
      if (target.isValid() && !selectable(target.row())) {
        const QModelIndex below = search(target.row(), 1);
        target = below.isValid() ? below : search(target.row(), -1);
      }
      break;
  }
  return target.isValid() ? target : current;
}

}  // namespace zorvan::panel
