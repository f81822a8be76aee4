#include "app/settings/logic/SidebarWidth.h"

#include <cmath>

namespace zorvan::settings {

double clampSidebarWidth(double width, double minWidth, double maxWidth) {
  double clamped = width;
  if (clamped <= minWidth) clamped = minWidth;
  if (clamped > maxWidth) clamped = maxWidth;
  return clamped;
}

SidebarWidthSetting::SidebarWidthSetting(shell::Preferences& preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences) {}

double SidebarWidthSetting::width() const {
  const std::optional<double> stored = m_preferences.number(QString::fromLatin1(kSidebarWidthKey));
  return stored && std::isfinite(*stored) ? *stored : kSidebarDefaultWidth;
}

void SidebarWidthSetting::setWidth(double width) {
  // Every drag event writes; an unchanged width would only rewrite the preferences file.
  if (!std::isfinite(width) || width == this->width()) return;
  m_preferences.setNumber(QString::fromLatin1(kSidebarWidthKey), width);
  emit widthChanged(width);
}

Binding<double> SidebarWidthSetting::binding() {
  return {[this] { return width(); }, [this](const double& value) { setWidth(value); }};
}

}  // namespace zorvan::settings
