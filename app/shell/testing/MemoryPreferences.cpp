/*
 * Every store counts as a write, even removing an absent key; an invalid QVariant removes the key.
 */
#include "app/shell/testing/MemoryPreferences.h"

namespace zorvan::shell {

void MemoryPreferences::store(const QString& key, const QVariant& value) {
  ++m_writeCount;
  if (value.isValid()) {
    m_values.insert(key, value);
  } else {
    m_values.remove(key);
  }
}

}  // namespace zorvan::shell
