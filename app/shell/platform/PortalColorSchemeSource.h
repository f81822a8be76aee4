#pragma once

// The desktop's preferred colour scheme, from the freedesktop desktop portal (PortalSetting.h):
// setting "color-scheme" in "org.freedesktop.appearance" (a uint32: 1 prefers dark, 2 prefers
// light, 0 or anything else states no preference).
//
// Read once at construction and followed afterwards; each new scheme emits
// preferredSchemeChanged(). Without a bus, without a portal, or when the portal answers with an
// error or a value of another type, there is no preference. Main thread only.

#include <QDBusConnection>

#include "app/shell/managers/ColorSchemeSource.h"
#include "app/shell/platform/PortalSetting.h"

namespace zorvan::shell {

class PortalColorSchemeSource final : public ColorSchemeSource {
  Q_OBJECT

 public:
  static constexpr const char* kService = PortalSetting::kService;
  static constexpr const char* kPath = PortalSetting::kPath;
  static constexpr const char* kInterface = PortalSetting::kInterface;
  static constexpr const char* kNamespace = "org.freedesktop.appearance";
  static constexpr const char* kKey = "color-scheme";

  explicit PortalColorSchemeSource(QDBusConnection bus, QObject* parent = nullptr);

  std::optional<ColorScheme> preferredScheme() const override { return m_scheme; }

 private:
  PortalSetting m_setting;
  std::optional<ColorScheme> m_scheme;
};

// The scheme of a "color-scheme" value as the portal sends it (variants may be nested), or
// nothing for "no preference", unknown numbers and other types.
std::optional<ColorScheme> portalColorScheme(const QVariant& value);

}  // namespace zorvan::shell
