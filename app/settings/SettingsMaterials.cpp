#include "app/settings/SettingsMaterials.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace zorvan::settings {

VisualEffectView::VisualEffectView(SettingsMaterial material, BlendingMode blendingMode,
                                   QWidget* parent)
    : QWidget(parent), m_material(material), m_blendingMode(blendingMode) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Every pixel is painted, so Qt need not clear the area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VisualEffectView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), materialFill(m_material, palette()));
}

void VisualEffectView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ActivationChange) {
    update();
  }
  QWidget::changeEvent(event);
}

VisualEffectView* makeVisualEffectView(SettingsMaterial material, BlendingMode blendingMode,
                                       QWidget* parent) {
  return new VisualEffectView(material, blendingMode, parent);
}

VisualEffectView* makeSettingsSidebarMaterial(QWidget* parent) {
  return makeVisualEffectView(SettingsMaterial::sidebar, BlendingMode::behindWindow, parent);
}

VisualEffectView* makeSettingsDetailMaterial(QWidget* parent) {
  return makeVisualEffectView(SettingsMaterial::windowBackground, BlendingMode::behindWindow,
                              parent);
}

VisualEffectView* makeSettingsDetailTitlebarCoverMaterial(QWidget* parent) {
  VisualEffectView* view =
      makeVisualEffectView(SettingsMaterial::headerView, BlendingMode::withinWindow, parent);
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

}  // namespace zorvan::settings
