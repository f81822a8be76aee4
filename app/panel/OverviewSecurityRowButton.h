#pragma once

// A row of the overview's security card, 19 high: the icon, the label (cut at the end when
// short of room), a flexible space, the green dot when the row has one, and the value, never
// cut. The whole row is the button; its object name and accessible name (label and value) come
// from the row. setRow() shows new values in place.

#include <QAbstractButton>

#include "app/panel/logic/OverviewPresentation.h"

namespace zorvan::panel {

class OverviewSecurityRowButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit OverviewSecurityRowButton(const SecurityRow& row, QWidget* parent = nullptr);

  const SecurityRow& row() const { return m_row; }
  void setRow(const SecurityRow& row);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SecurityRow m_row;
};

}  // namespace zorvan::panel
