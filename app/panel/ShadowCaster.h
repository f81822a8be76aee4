#pragma once

// The drop shadow of a glass surface widget. A widget cannot paint outside itself, so the shadow
// is painted on the widget's parent, beneath the widget, when the parent paints: an event filter
// on the parent paints it at the start of the parent's paint event (after the parent's background
// and before the parent's own painting and its children). A parent that paints an opaque picture
// of its own over its whole area therefore hides the shadow.
//
// The shadow follows the widget's parent, geometry and visibility by itself; call update() after
// a change of the surface's style (hover, focus). The style source is asked at every paint.
// Main thread only, like widgets.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

#include "app/panel/logic/GlassSurface.h"

namespace zorvan::panel {

class ShadowCaster final : public QObject {
 public:
  using StyleSource = std::function<SurfaceStyle()>;

  // The shadow is a child of `surface`. A surface whose style source reads its own members must
  // delete the shadow at the start of its destructor, before those members go.
  ShadowCaster(QWidget* surface, StyleSource style);
  ~ShadowCaster() override;

  // Repaints the area the shadow covered and now covers.
  void update();
  // The part of the parent the shadow covers now (empty without a parent or when hidden).
  QRect area() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void attach(QWidget* parent);

  QPointer<QWidget> m_surface;
  QPointer<QWidget> m_parent;
  StyleSource m_style;
  ShadowCache m_cache;
  QRect m_painted;
};

}  // namespace zorvan::panel
