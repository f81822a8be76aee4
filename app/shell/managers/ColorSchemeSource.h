#pragma once

// Where the desktop says which colour scheme the user prefers, for the "system" appearance.
// Implementations: PortalColorSchemeSource (the desktop portal, platform/) and the in-memory
// MemoryColorSchemeSource (testing/). Main thread only.

#include <QObject>
#include <optional>

#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::shell {

class ColorSchemeSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // The scheme the desktop prefers, or nothing when it states no preference or cannot be asked.
  virtual std::optional<ColorScheme> preferredScheme() const = 0;

 signals:
  // preferredScheme() may have changed.
  void preferredSchemeChanged();
};

}  // namespace zorvan::shell
