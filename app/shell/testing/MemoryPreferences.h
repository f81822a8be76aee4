#pragma once

// Preferences held in memory only: the fake for tests of everything that reads or writes
// preferences. Values keep the type they were stored with, so the strict typed readers behave as
// they do on the file-backed preferences.

#include <QMap>

#include "app/shell/preferences/Preferences.h"

namespace zorvan::shell {

class MemoryPreferences final : public Preferences {
 public:
  MemoryPreferences() = default;
  // Starts with these values, as if read from a file; counts no writes.
  explicit MemoryPreferences(QMap<QString, QVariant> values) : m_values(std::move(values)) {}

  const QMap<QString, QVariant>& values() const { return m_values; }
  // How many writes (removals included) happened since construction.
  int writeCount() const { return m_writeCount; }

 protected:
  QVariant stored(const QString& key) const override { return m_values.value(key); }
  void store(const QString& key, const QVariant& value) override;

 private:
  QMap<QString, QVariant> m_values;
  int m_writeCount = 0;
};

}  // namespace zorvan::shell
