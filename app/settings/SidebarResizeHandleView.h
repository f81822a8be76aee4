#pragma once

// The strip beside the settings sidebar's divider that resizes the sidebar by dragging.
//
// The horizontal-resize cursor shows over the whole strip, whatever its size. A left-button press
// records the pointer's horizontal position in window coordinates and the width read through
// configure()'s reader (0 without one); every move with the button held writes the recorded width
// plus the pointer's travel since the press (negated right-to-left) through the writer, which
// clamps (SidebarResizeHandle); without a writer nothing is written. The strip takes the mouse
// events it gets, so a drag never reaches the window (it never moves it), and a click in an
// inactive window starts a drag at once. It paints nothing.
//
// Main thread only; configure() again whenever the binding or the direction changes.

#include <QWidget>
#include <functional>

#include "app/settings/logic/SidebarResizeDrag.h"

namespace zorvan::settings {

class SidebarResizeHandleView final : public QWidget {
  Q_OBJECT

 public:
  explicit SidebarResizeHandleView(QWidget* parent = nullptr);

  void configure(const SidebarResizeHandle& handle);
  Qt::LayoutDirection dragDirection() const { return m_direction; }
  const SidebarResizeDrag& drag() const { return m_drag; }

  QSize sizeHint() const override { return {kSidebarResizeHandleWidth, 0}; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<double()> m_getWidth;
  std::function<void(double)> m_setWidth;
  Qt::LayoutDirection m_direction = Qt::LeftToRight;
  SidebarResizeDrag m_drag;
};

}  // namespace zorvan::settings
