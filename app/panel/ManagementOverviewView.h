#pragma once

// The overview tab: the enrollment card ("deviceManagement", the mini progress while scanning,
// the state's icon and title "overview-enrollment", the body of OverviewPresentation.h with its
// identity rows "overview-<key>" and the scan button "overview-scan", then the metric tiles
// "overview-count-<check>"), and the security card ("securityOverview", the "seeAll" link
// "overview-seeAll", the rows "overview-state-<row>"). One scrolling page without scroll bars.
//
// A tile or row click calls `open` with its check ("security" for the link); the scan button
// asks for a manual scan of everything and is never disabled. The hovered tile is kept across
// redraws (MetricHover). Identity values and their tooltips are plain text.
//
// Redraws from the current values when the view model publishes a snapshot, the scanning or the
// failure flag and when the language changes; the caller passes the shown checks and redraws
// with new ones (setEnabled). Main thread only.

#include <QScrollArea>
#include <QStringList>
#include <functional>

#include "app/panel/logic/MainPanelModel.h"
#include "app/panel/logic/OverviewPresentation.h"

class QVBoxLayout;

namespace zorvan::panel {

class ManagementOverviewView final : public QScrollArea {
  Q_OBJECT

 public:
  using Open = std::function<void(const QString& check)>;

  ManagementOverviewView(MainPanelModel& model, QStringList enabled, Open open,
                         QWidget* parent = nullptr);

  void setEnabledChecks(QStringList enabled);
  const MetricHover& hover() const { return m_hover; }
  void redraw();

 private:
  QWidget* enrollmentCard(const auditcore::ManagementOverview& summary, bool awaiting,
                          const PanelText& text);
  QWidget* securityCardWidget(const SecurityCard& card, const PanelText& text);
  void hoverChanged();

  MainPanelModel& m_model;
  QStringList m_enabled;
  Open m_open;
  MetricHover m_hover;
  QWidget* m_page = nullptr;
};

}  // namespace zorvan::panel
