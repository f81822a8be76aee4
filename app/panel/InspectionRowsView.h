#pragma once

// The rows of an inspection list: a list whose card rows open a page.
//
// The keyboard moves the current row over the cards (SelectableRowsListView) without opening
// them, so a list can be read row by row; Enter, Return and Space open the current card. A press
// on a card selects it, and so do the card's accessibility action and the list's accessibility
// selection (its table interface); a card that becomes selected opens. Opening makes the card the
// current row (without scrolling), clears the selection and emits opened().
//
// Main thread only.

#include "app/panel/SelectableRowsListView.h"

namespace zorvan::panel {

class InspectionRowsView final : public SelectableRowsListView {
  Q_OBJECT

 public:
  explicit InspectionRowsView(QWidget* parent = nullptr);

  // Makes `index` the current row where it is: the list does not scroll to it, now or when it is
  // shown again.
  void setCurrentRow(const QModelIndex& index);

 signals:
  void opened(const QModelIndex& index);

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  void open(const QModelIndex& index);
};

}  // namespace zorvan::panel
