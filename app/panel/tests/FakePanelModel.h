#pragma once

// A view model for the detail page and the timeline tests: values set by the test (each setter
// publishes like the view model), commands recorded.

#include <QByteArray>
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "app/panel/logic/PanelModel.h"

namespace zorvan::panel::testing {

class FakePanelModel final : public PanelModel {
 public:
  struct Saved {
    QByteArray data;
    QString name;
    shell::ContentType type;
  };

  const auditcore::Snapshot& snapshot() const override { return m_snapshot; }
  const std::vector<auditcore::Change>& events() const override { return m_events; }
  bool deep() const override { return m_deep; }
  const VisibleNames& visibleNames() const override { return m_names; }

  void exportReport(int days, bool markdown) override {
    calls.push_back((markdown ? "markdown " : "json ") + std::to_string(days));
  }
  void exportDiagnostics() override { calls.push_back("diagnostics"); }
  void save(const QByteArray& data, const QString& name, const shell::ContentType& type) override {
    calls.push_back("save " + name.toStdString());
    saved.push_back({data, name, type});
  }

  void setSnapshot(auditcore::Snapshot snapshot) {
    m_snapshot = std::move(snapshot);
    emit snapshotChanged();
  }
  void setEvents(std::vector<auditcore::Change> events, VisibleNames names = {}) {
    m_events = std::move(events);
    m_names = std::move(names);
    emit eventsChanged();
  }
  void setDeep(bool deep) {
    m_deep = deep;
    emit deepChanged();
  }

  std::vector<std::string> calls;
  std::vector<Saved> saved;

 private:
  auditcore::Snapshot m_snapshot;
  std::vector<auditcore::Change> m_events;
  VisibleNames m_names;
  bool m_deep = false;
};

}  // namespace zorvan::panel::testing
