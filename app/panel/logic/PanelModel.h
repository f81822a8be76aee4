#pragma once

// What the detail page and the change timeline read of the application's view model, and the
// commands they call on it. AppViewModelMainPanel adapts the shell's view model; tests use a fake.
//
// Values are the view model's current ones; a change is announced by the matching signal after
// the value changed, so the old value is gone by then: nothing that pointed into it (a snapshot's
// rows, the events) may be read through any more. The commands return at once (saving continues
// in the view model's save panel). Main thread only, like the view model.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "app/shell/viewmodel/SavePanel.h"
#include "auditcore/Change.h"
#include "auditcore/Snapshot.h"

namespace zorvan::panel {

// A change's reference to the name of the finding it concerns.
using VisibleNames = std::map<std::string, std::string>;

class PanelModel : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual const auditcore::Snapshot& snapshot() const = 0;
  // The history's events, newest first.
  virtual const std::vector<auditcore::Change>& events() const = 0;
  virtual bool deep() const = 0;
  virtual const VisibleNames& visibleNames() const = 0;

  virtual void exportReport(int days, bool markdown) = 0;
  virtual void exportDiagnostics() = 0;
  // Offers `data` to be saved under the proposed `name` as one kind of file.
  virtual void save(const QByteArray& data, const QString& name,
                    const shell::ContentType& type) = 0;

 signals:
  void snapshotChanged();
  void eventsChanged();
  void deepChanged();
};

}  // namespace zorvan::panel
