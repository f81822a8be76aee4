#pragma once

// The arithmetic of the sidebar resize handle, apart from its widget.
//
// SidebarResizeHandle is the handle's configuration: the layout direction, the width binding and
// its bounds. Its getWidth() reads the binding; its setWidth() writes clampSidebarWidth() of the
// value with these bounds, and writes nothing for NaN, so the binding only ever receives a width
// within [minWidth, maxWidth] (maxWidth when the bounds cross). Either function is empty when the
// binding lacks the matching half.
//
// SidebarResizeDrag measures every drag event from the mouse-down: the width is the width read
// at mouse-down plus the pointer's horizontal travel in window coordinates since then, the travel
// negated right-to-left. With no width reader the mouse-down records 0.

#include <QtCore/qnamespace.h>

#include <functional>

#include "app/settings/logic/Binding.h"
#include "app/settings/logic/SidebarWidth.h"

namespace zorvan::settings {

struct SidebarResizeHandle {
  Qt::LayoutDirection layoutDirection = Qt::LeftToRight;
  Binding<double> width;
  double minWidth = kSidebarMinWidth;
  double maxWidth = kSidebarMaxWidth;

  std::function<double()> getWidth() const;
  std::function<void(double)> setWidth() const;
};

class SidebarResizeDrag {
 public:
  void begin(double windowX, const std::function<double()>& getWidth);
  double widthAt(double windowX, Qt::LayoutDirection direction) const;

  double startX() const { return m_startX; }
  double startWidth() const { return m_startWidth; }

 private:
  double m_startX = 0;
  double m_startWidth = 0;
};

}  // namespace zorvan::settings
