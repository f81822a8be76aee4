/*
 * An in-memory sidebar scan state whose setters emit only when the stored value changes.
 */
#include "app/settings/testing/MemorySidebarScanState.h"

namespace zorvan::settings {

void MemorySidebarScanState::setCount(const QString& providerId, int count) {
  // value() gives 0 for a missing identifier, so the contains() check lets a first count of 0
  // still be stored and signalled.
  if (m_counts.value(providerId) == count && m_counts.contains(providerId)) return;
  m_counts.insert(providerId, count);
  emit countsChanged();
}

void MemorySidebarScanState::setScanning(bool scanning) {
  if (scanning == m_scanning) return;
  m_scanning = scanning;
  emit scanningChanged(scanning);
}

}  // namespace zorvan::settings
