#pragma once

// What the settings test main (SettingsTestMain.cpp) provides.

#include <QString>
#include <ostream>
#include <vector>

#include "app/settings/logic/Binding.h"
#include "app/settings/logic/SettingsPane.h"

namespace zorvan::settings::testing {

// `name` inside the build tree's artifacts folder (created when missing).
QString artifactPath(const QString& name);

// A value behind a binding that records every write.
template <typename T>
struct BoundValue {
  T value{};
  std::vector<T> writes;

  Binding<T> binding() {
    return {[this] { return value; },
            [this](const T& written) {
              value = written;
              writes.push_back(written);
            }};
  }
};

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
