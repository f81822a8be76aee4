#pragma once

// What the settings sidebar reads of the view model: the item count of each check and whether a
// scan runs. The view model provides it through a thin adapter; MemorySidebarScanState
// (testing/) is the in-memory stand-in for tests and screenshots.
//
// count() is the view model's count of a check: "history" counts the change events, "profiles"
// the profile rows, any other identifier the rows of that category (enrollment rows left out);
// an identifier it does not know counts 0. countsChanged() announces that some count may have
// changed (one per publish of the snapshot or the events): the sidebar re-reads every count and
// redraws only the rows whose count did change. scanningChanged() follows scanning().
//
// Main thread only.

#include <QObject>
#include <QString>

namespace zorvan::settings {

class SidebarScanState : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual int count(const QString& providerId) const = 0;
  virtual bool scanning() const = 0;

 signals:
  void countsChanged();
  void scanningChanged(bool scanning);
};

}  // namespace zorvan::settings
