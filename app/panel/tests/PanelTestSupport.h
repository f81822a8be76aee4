#pragma once

// What the panel's test main provides, and small helpers its tests share.

#include <QDir>
#include <QString>
#include <ostream>

namespace zorvan::panel::testing {

// A file in the build tree's artifacts folder (made when missing), for screenshots.
QString artifactPath(const QString& name);

}  // namespace zorvan::panel::testing

// Readable QString values in failure messages (QStringList and other containers use it too).
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
