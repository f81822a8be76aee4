#pragma once

// The shell's view model as the main panel's MainPanelModel: values read through, commands passed
// on, its change signals repeated (a change of the visible names counts as a change of the
// events, since the timeline shows them together). Main thread only; the view model must outlive
// it.

#include "app/panel/logic/MainPanelModel.h"
#include "app/shell/viewmodel/AppViewModel.h"

namespace zorvan::panel {

class AppViewModelMainPanel final : public MainPanelModel {
  Q_OBJECT

 public:
  explicit AppViewModelMainPanel(shell::AppViewModel& model, QObject* parent = nullptr);

  const auditcore::Snapshot& snapshot() const override { return m_model.snapshot(); }
  const std::vector<auditcore::Change>& events() const override { return m_model.events(); }
  bool deep() const override { return m_model.deep(); }
  const VisibleNames& visibleNames() const override { return m_model.visibleNames(); }
  bool scanning() const override { return m_model.scanning(); }
  bool failure() const override { return m_model.failure(); }
  bool fullDiskAccessAvailable() const override { return m_model.fullDiskAccessAvailable(); }
  shell::ProviderSettingsStore& providerSettings() override { return m_model.providerSettings(); }

  void exportReport(int days, bool markdown) override { m_model.exportReport(days, markdown); }
  void exportDiagnostics() override { m_model.exportDiagnostics(); }
  void save(const QByteArray& data, const QString& name, const shell::ContentType& type) override {
    m_model.save(data.toStdString(), name, type);
  }
  void setDeep(bool deep) override { m_model.setDeep(deep); }
  void runScan(std::vector<std::string> sources, std::string reason) override {
    m_model.runScan(std::move(sources), std::move(reason));
  }
  void openFullDiskAccessSettings() override { m_model.openFullDiskAccessSettings(); }
  void openSettings() override {
    if (m_model.openSettingsHandler) m_model.openSettingsHandler(std::nullopt);
  }

 private:
  shell::AppViewModel& m_model;
};

}  // namespace zorvan::panel
