// The main panel in an ordinary window, for a desktop without a system tray: a top-level window
// titled "Zorvan" (object name "zorvan-panel-window", accessible name "Zorvan") that holds the
// panel at the popover's size, 360 x 530, and cannot be resized. Closing it
// (the window manager's close button) hides it and emits closed(); the window keeps its panel
// until it is deleted. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

namespace zorvan::desktop {

class PanelWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit PanelWindow(std::unique_ptr<QWidget> panel, QWidget* parent = nullptr);

  QWidget* panel() const { return m_panel; }

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<QWidget> m_panel;
};

}  // namespace zorvan::desktop
