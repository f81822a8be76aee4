#pragma once

// The sidebar's scan state for tests and screenshots.

#include <QHash>
#include <QString>

#include "app/settings/logic/SidebarScanState.h"

namespace zorvan::settings {

// Counts and the scanning flag set by hand.
class MemorySidebarScanState final : public SidebarScanState {
  Q_OBJECT

 public:
  using SidebarScanState::SidebarScanState;

  int count(const QString& providerId) const override { return m_counts.value(providerId); }
  bool scanning() const override { return m_scanning; }

  // Emits countsChanged() when the count differs.
  void setCount(const QString& providerId, int count);
  // Emits scanningChanged() when the flag differs.
  void setScanning(bool scanning);

 private:
  QHash<QString, int> m_counts;
  bool m_scanning = false;
};

}  // namespace zorvan::settings
