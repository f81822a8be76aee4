#pragma once

// The shell's view model as the panel's PanelModel: values read through, commands passed on, and
// its change signals repeated (a change of the visible names counts as a change of the events,
// since the timeline shows them together). Main thread only; the view model must outlive it.

#include "app/panel/logic/PanelModel.h"
#include "app/shell/AppViewModel.h"

namespace zorvan::panel {

class AppViewModelPanel final : public PanelModel {
  Q_OBJECT

 public:
  explicit AppViewModelPanel(shell::AppViewModel& model, QObject* parent = nullptr);

  const auditcore::Snapshot& snapshot() const override { return m_model.snapshot(); }
  const std::vector<auditcore::Change>& events() const override { return m_model.events(); }
  bool deep() const override { return m_model.deep(); }
  const VisibleNames& visibleNames() const override { return m_model.visibleNames(); }

  void exportReport(int days, bool markdown) override { m_model.exportReport(days, markdown); }
  void exportDiagnostics() override { m_model.exportDiagnostics(); }
  void save(const QByteArray& data, const QString& name, const shell::ContentType& type) override {
    m_model.save(data.toStdString(), name, type);
  }

 private:
  shell::AppViewModel& m_model;
};

}  // namespace zorvan::panel
