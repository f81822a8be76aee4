#pragma once

// Whether the desktop asks applications to reduce motion, from the freedesktop desktop portal
// (PortalSetting.h): setting "enable-animations" in "org.gnome.desktop.interface", a Boolean that
// portals backed by the GNOME settings offer. Only the value false reduces motion: without a bus,
// without a portal, without the setting, or with a value of another type, animations stay on.
//
// Read once at construction and followed afterwards; reduceMotion() is the newest value, for
// callers to read at the moment they would animate. Main thread only.

#include <QDBusConnection>
#include <QVariant>

#include "app/shell/platform/PortalSetting.h"

namespace zorvan::shell {

class PortalReduceMotion final {
 public:
  static constexpr const char* kNamespace = "org.gnome.desktop.interface";
  static constexpr const char* kKey = "enable-animations";

  explicit PortalReduceMotion(QDBusConnection bus);

  bool reduceMotion() const { return portalReducesMotion(m_setting.value()); }

  // Whether an "enable-animations" value as the portal sends it asks for reduced motion.
  static bool portalReducesMotion(const QVariant& enableAnimations);

 private:
  PortalSetting m_setting;
};

}  // namespace zorvan::shell
