#pragma once

// A view model for the main panel's tests: values set by the test (each setter publishes like the
// view model), commands recorded, the provider store over preferences in memory.

#include <string>
#include <utility>
#include <vector>

#include "app/panel/logic/MainPanelModel.h"
#include "app/shell/testing/MemoryPreferences.h"

namespace zorvan::panel::testing {

class FakeMainPanelModel final : public MainPanelModel {
 public:
  const auditcore::Snapshot& snapshot() const override { return m_snapshot; }
  const std::vector<auditcore::Change>& events() const override { return m_events; }
  bool deep() const override { return m_deep; }
  const VisibleNames& visibleNames() const override { return m_names; }
  bool scanning() const override { return m_scanning; }
  bool failure() const override { return m_failure; }
  bool fullDiskAccessAvailable() const override { return fullDiskAccess; }
  shell::ProviderSettingsStore& providerSettings() override { return m_store; }

  void exportReport(int days, bool markdown) override {
    calls.push_back((markdown ? "markdown " : "json ") + std::to_string(days));
  }
  void exportDiagnostics() override { calls.push_back("diagnostics"); }
  void save(const QByteArray&, const QString& name, const shell::ContentType&) override {
    calls.push_back("save " + name.toStdString());
  }
  void setDeep(bool deep) override {
    calls.push_back(deep ? "deep on" : "deep off");
    publishDeep(deep);
  }
  void runScan(std::vector<std::string> sources, std::string reason) override {
    calls.push_back("scan " + std::to_string(sources.size()) + " " + reason);
  }
  void openFullDiskAccessSettings() override { calls.push_back("fda"); }
  void openSettings() override { calls.push_back("settings"); }

  void setSnapshot(auditcore::Snapshot snapshot) {
    m_snapshot = std::move(snapshot);
    emit snapshotChanged();
  }
  void setEvents(std::vector<auditcore::Change> events) {
    m_events = std::move(events);
    emit eventsChanged();
  }
  void publishDeep(bool deep) {
    m_deep = deep;
    emit deepChanged();
  }
  void setScanning(bool scanning) {
    m_scanning = scanning;
    emit scanningChanged();
  }
  void setFailure(bool failure) {
    m_failure = failure;
    emit failureChanged();
  }

  bool fullDiskAccess = false;
  std::vector<std::string> calls;

 private:
  shell::MemoryPreferences m_preferences;
  shell::ProviderSettingsStore m_store{m_preferences};
  auditcore::Snapshot m_snapshot;
  std::vector<auditcore::Change> m_events;
  VisibleNames m_names;
  bool m_deep = false;
  bool m_scanning = false;
  bool m_failure = false;
};

}  // namespace zorvan::panel::testing
