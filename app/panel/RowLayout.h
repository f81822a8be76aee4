#pragma once

// A row with one widget at each end and the free space between them.

#include <QHBoxLayout>
#include <QWidget>

namespace zorvan::panel {

inline QHBoxLayout* spreadRow(QWidget* leading, QWidget* trailing, Qt::Alignment alignment = {}) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(leading, 0, alignment);
  row->addStretch(1);
  row->addWidget(trailing, 0, alignment);
  return row;
}

}  // namespace zorvan::panel
