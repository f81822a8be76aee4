#pragma once

// A list view whose keyboard moves (Up, Down, Home, End, Page Up, Page Down) step over the rows
// that cannot be selected (headers, notes), so they go from one selectable row to the next; where
// no selectable row lies that way the current row stays. Lists of this application whose rows
// are chosen derive from it.

#include <QListView>

namespace zorvan::panel {

class SelectableRowsListView : public QListView {
  Q_OBJECT

 public:
  using QListView::QListView;

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

 private:
  bool selectable(int row) const;
  // The first selectable row from `from` on in steps of `step`; invalid when there is none.
  QModelIndex search(int from, int step) const;
};

}  // namespace zorvan::panel
