#pragma once

// What the settings test main (SettingsTestMain.cpp) provides.

#include <QString>
#include <ostream>

#include "app/settings/logic/SettingsPane.h"

namespace zorvan::settings::testing {

// `name` inside the build tree's artifacts folder (created when missing).
QString artifactPath(const QString& name);

}  // namespace zorvan::settings::testing

namespace zorvan::settings {
inline void PrintTo(const SettingsPane& pane, std::ostream* out) {
  *out << pane.storedValue().toStdString();
}
}  // namespace zorvan::settings

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
