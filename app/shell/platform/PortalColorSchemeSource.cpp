/*
 * Maps the portal's "color-scheme" setting to an optional scheme and republishes it. m_scheme
 * starts empty and is set only from PortalSetting::changed(), which fires later from the event
 * loop, so construction emits nothing.
 */
#include "app/shell/platform/PortalColorSchemeSource.h"

namespace zorvan::shell {

std::optional<ColorScheme> portalColorScheme(const QVariant& value) {
  const QVariant inner = unwrapPortalValue(value);
  if (inner.typeId() != QMetaType::UInt) return std::nullopt;
  switch (inner.toUInt()) {
    case 1:
      return ColorScheme::dark;
    case 2:
      return ColorScheme::light;
    default:
      return std::nullopt;
  }
}

PortalColorSchemeSource::PortalColorSchemeSource(QDBusConnection bus, QObject* parent)
    : ColorSchemeSource(parent),
      m_setting(std::move(bus), QString::fromLatin1(kNamespace), QString::fromLatin1(kKey)) {
  connect(&m_setting, &PortalSetting::changed, this, [this] {
    const std::optional<ColorScheme> scheme = portalColorScheme(m_setting.value());
    // Different raw values can map to the same result (0 and 7 both mean no preference), so the
    // mapped scheme is compared, not the raw value.
    if (scheme == m_scheme) return;
    m_scheme = scheme;
    emit preferredSchemeChanged();
  });
}

}  // namespace zorvan::shell
