#pragma once

// The popover's content: a fixed 360 x 530 page of the tab bar, a divider, the selected tab's
// content, a divider and the footer.
//
// Tabs ("tab-<raw>": checkable buttons, checked when selected, drawn on the accent; text,
// tooltip and accessible name the tab's text) come from the shown checks (PanelTab.h); more than
// three tabs use the compact layout (symbol over text, 42 high in a 52 high bar), else the wide
// one (symbol beside text, 28 in 36). A tap selects the tab with no focus, also when it is
// selected already (MainPanelState.h). The overview shows ManagementOverviewView, any other tab a
// fresh InspectionListView for each revision.
//
// Footer (height 28, padding 16, spacing 9): the note "localOnly"; after a failed or partial scan
// the warning button ("export-diagnostics") that exports the diagnostics; the scan button
// ("scan", tooltip with the last update time) or, while scanning, the mini progress; the settings
// button ("settings").
//
// Everything follows the provider store, the language, the snapshot and the scan state at once.
// The root's locale is the interface language's. Main thread only; the model and the logger must
// outlive the view.

#include <QWidget>
#include <memory>
#include <vector>

#include "app/panel/InspectionDetail.h"
#include "app/panel/logic/MainPanelModel.h"
#include "app/panel/logic/MainPanelState.h"
#include "app/panel/logic/PanelFooterContent.h"
#include "app/panel/logic/PanelTab.h"
#include "app/shell/viewmodel/AppViewModel.h"
#include "contracts/AppLogger.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace zorvan::panel {

class InspectionListView;
class ManagementOverviewView;
class MiniSpinner;

class MainPanelView final : public QWidget {
  Q_OBJECT

 public:
  struct Services {
    contracts::AppLogger& logger;
    DetailServices detail;
    // The system's locale and zone unless a test fixes them.
    QByteArray timeLocale;
    QByteArray timeZone;
  };

  MainPanelView(MainPanelModel& model, PanelTab initial, Services services,
                QWidget* parent = nullptr);
  ~MainPanelView() override;

  // The popover's panel over the shell's view model (which must outlive it), writing to the shared
  // event log, with this system's detail services and the system's time format.
  static std::unique_ptr<MainPanelView> create(shell::AppViewModel& model, PanelTab initial,
                                               QWidget* parent = nullptr);

  PanelTab selected() const { return m_state.selected(); }
  const MainPanelState& state() const { return m_state; }
  const std::vector<PanelTab>& tabs() const { return m_tabs; }
  QStringList visibleIds() const;
  void select(PanelTab tab, std::optional<QString> focus = std::nullopt);
  void openProvider(const QString& check);

  // The shown content: the overview or the list of the selected tab.
  ManagementOverviewView* overview() const { return m_overview; }
  InspectionListView* list() const { return m_list; }

 private:
  void rebuildTabs();
  void refreshContent();
  void refreshFooter();
  void followSettings();
  void relabel();

  // The adapter create() made; it goes after the content that reads it (see the destructor).
  std::unique_ptr<MainPanelModel> m_ownedModel;
  MainPanelModel& m_model;
  contracts::AppLogger& m_logger;
  DetailServices m_detail;
  MainPanelState m_state;
  std::unique_ptr<ScanTimeFormat> m_time;
  std::vector<PanelTab> m_tabs;
  int m_shownRevision = -1;
  PanelTab m_shownTab = PanelTab::overview;

  QWidget* m_bar;
  QHBoxLayout* m_barLayout;
  std::vector<QAbstractButton*> m_tabButtons;
  QVBoxLayout* m_contentLayout;
  QWidget* m_content = nullptr;
  ManagementOverviewView* m_overview = nullptr;
  InspectionListView* m_list = nullptr;
  QLabel* m_note;
  QToolButton* m_warning;
  QToolButton* m_scan;
  MiniSpinner* m_spinner;
  QToolButton* m_settings;
};

}  // namespace zorvan::panel
