#include "app/settings/logic/SettingsMaterial.h"

namespace zorvan::settings {
namespace {

QColor mixed(const QColor& base, const QColor& tint, qreal share) {
  const auto mix = [share](float a, float b) { return static_cast<float>(a + (b - a) * share); };
  return QColor::fromRgbF(mix(base.redF(), tint.redF()), mix(base.greenF(), tint.greenF()),
                          mix(base.blueF(), tint.blueF()), base.alphaF());
}

}  // namespace

QColor materialFill(SettingsMaterial material, const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  if (material != SettingsMaterial::sidebar) return window;
  // Shading towards the text colour darkens a light window and lightens a dark one.
  return mixed(window, palette.color(QPalette::WindowText), kSidebarShade);
}

}  // namespace zorvan::settings
