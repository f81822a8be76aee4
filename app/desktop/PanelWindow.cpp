/*
 * Puts the panel in a fixed-size top-level window that owns it through its layout and emits
 * closed() after an accepted close.
 */
#include "app/desktop/PanelWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "app/panel/logic/UITheme.h"

namespace zorvan::desktop {

PanelWindow::PanelWindow(std::unique_ptr<QWidget> panel, QWidget* parent)
    : QWidget(parent, Qt::Window), m_panel(panel.get()) {
  setObjectName(QStringLiteral("zorvan-panel-window"));
  setWindowTitle(QStringLiteral("Zorvan"));
  setAccessibleName(QStringLiteral("Zorvan"));
  // The panel is laid out for the popover's size and no other.
  setFixedSize(panel::UITheme::kPanelWidth, panel::UITheme::kPanelStandardHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel.release());
}

void PanelWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Emitted only when the base handler left the event accepted, so a close that was vetoed raises
  // no signal.
  if (event->isAccepted()) emit closed();
}

}  // namespace zorvan::desktop
