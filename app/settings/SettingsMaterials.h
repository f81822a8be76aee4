#pragma once

// The backgrounds of the settings window: the sidebar, the detail area, and the cover over the
// detail area's titlebar strip.
//
// Each is a VisualEffectView made by makeVisualEffectView(): a widget without a size of its own
// that fills whatever area its layout gives it with materialFill() of its material, read from its
// palette on every paint (so it follows a palette change and the window's active state). The
// cover also lets every mouse event through to what lies under it.
//
// Main thread only.

#include <QWidget>

#include "app/settings/logic/SettingsMaterial.h"

namespace zorvan::settings {

class VisualEffectView final : public QWidget {
  Q_OBJECT

 public:
  VisualEffectView(SettingsMaterial material, BlendingMode blendingMode, QWidget* parent = nullptr);

  SettingsMaterial material() const { return m_material; }
  BlendingMode blendingMode() const { return m_blendingMode; }

  QSize sizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  SettingsMaterial m_material;
  BlendingMode m_blendingMode;
};

VisualEffectView* makeVisualEffectView(SettingsMaterial material, BlendingMode blendingMode,
                                       QWidget* parent = nullptr);

// The three backgrounds: sidebar behind the window; window background behind the window; header
// view within the window, taking no mouse input.
VisualEffectView* makeSettingsSidebarMaterial(QWidget* parent = nullptr);
VisualEffectView* makeSettingsDetailMaterial(QWidget* parent = nullptr);
VisualEffectView* makeSettingsDetailTitlebarCoverMaterial(QWidget* parent = nullptr);

}  // namespace zorvan::settings
