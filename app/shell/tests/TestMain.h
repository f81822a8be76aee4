#pragma once

// What the shared test main (TestMain.cpp) provides.

#include <QPalette>
#include <QString>
#include <ostream>

namespace zorvan::shell::testing {

// The application palette as the platform gave it, before any test changed it.
const QPalette& platformPaletteAtStart();

}  // namespace zorvan::shell::testing

// Readable QString values in failure messages (QStringList and other containers use it too).
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
