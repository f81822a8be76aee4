#pragma once

// The overview tab: the enrollment card ("deviceManagement", the mini progress "overview-progress"
// while scanning, the state's icon "overview-enrollment-icon" and title "overview-enrollment", the
// body of OverviewPresentation.h with its identity rows "overview-<key>" and the scan button
// "overview-scan", then the metric tiles "overview-count-<check>"), and the security card
// ("securityOverview", the "seeAll" link "overview-seeAll", the rows "overview-state-<row>"). One
// scrolling page without scroll bars.
//
// A tile or row click calls `open` with its check ("security" for the link); the scan button
// asks for a manual scan of everything and is never disabled. The hovered tile is kept across
// redraws (MetricHover). Identity values and their tooltips are plain text.
//
// Redraws from the current values when the view model publishes a snapshot, the scanning or the
// failure flag and when the language changes; the caller passes the shown checks and redraws
// with new ones (setEnabledChecks). A redraw shows the new values in the widgets that are there,
// so keyboard focus, a press under way and the scroll position stay; only when the content's
// shape changes (sameOverviewShape()) is the page built anew, at the same scroll position.
// Main thread only.

#include <QScrollArea>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "app/panel/logic/MainPanelModel.h"
#include "app/panel/logic/OverviewPresentation.h"

class QLabel;
class QPushButton;

namespace zorvan::panel {

class LinkButton;
class MiniSpinner;
class OverviewSecurityRowButton;
class OverviewTileButton;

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
  // The widgets of one page; they live as long as the page.
  struct Page {
    QLabel* heading = nullptr;
    MiniSpinner* spinner = nullptr;
    QLabel* icon = nullptr;
    QLabel* title = nullptr;
    std::vector<std::pair<QLabel*, QLabel*>> identity;  // label, value
    QLabel* hint = nullptr;
    QPushButton* scan = nullptr;
    std::vector<OverviewTileButton*> tiles;
    QLabel* securityHeading = nullptr;
    LinkButton* seeAll = nullptr;
    std::vector<OverviewSecurityRowButton*> securityRows;
  };

  void build(const OverviewContent& content);
  QWidget* enrollmentCard(const OverviewContent& content);
  QWidget* securityCardWidget(const SecurityCard& card);
  void fill(const OverviewContent& content, const PanelText& text);
  void hoverChanged();

  MainPanelModel& m_model;
  QStringList m_enabled;
  Open m_open;
  MetricHover m_hover;
  Page m_parts;
  std::optional<OverviewContent> m_shown;
};

}  // namespace zorvan::panel
