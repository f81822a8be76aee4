/*
 * Reads the portal's "enable-animations" setting through PortalSetting. Only an actual Boolean
 * false asks for reduced motion; a text "false" or a number 0 does not.
 */
#include "app/shell/platform/PortalReduceMotion.h"

namespace zorvan::shell {

PortalReduceMotion::PortalReduceMotion(QDBusConnection bus)
    : m_setting(std::move(bus), QString::fromLatin1(kNamespace), QString::fromLatin1(kKey)) {}

bool PortalReduceMotion::portalReducesMotion(const QVariant& enableAnimations) {
  const QVariant inner = unwrapPortalValue(enableAnimations);
  return inner.typeId() == QMetaType::Bool && !inner.toBool();
}

}  // namespace zorvan::shell
