#pragma once

// The settings sidebar, in the layout without a window toolbar: the search field and the compact
// ordering control above the list of panes and checks, and the order banner below the list.
//
// Selection: choosing a row selects its pane in the window's SettingsSelection, and the list
// follows its selection (arrow keys switch panes). A pointer click, the row's accessibility action
// and the list's accessibility selection all choose a row the same way. A pane selected elsewhere
// highlights its row. Filtering, model resets and row moves never write the selection:
// a query that hides the selected row leaves its pane selected with no row highlighted, and the
// row is highlighted again once it is listed.
// The search field and the model's query follow each other (Clear Filters empties the field).
// The banner is present while the store holds an order-undo snapshot; a snapshot with a new id
// replaces it by a fresh one; clearing the snapshot removes it.
// Order changes register their undo command on `undoStack` (may be null: then only the banner
// can undo); the window's Undo command runs that stack.
// Every text follows the language manager.
//
// The view has no background of its own: the window puts the sidebar material behind it.
// Main thread only; the store, scan state, selection, language manager and undo stack must
// outlive the view.

#include <QItemSelection>
#include <QPointer>
#include <QPushButton>
#include <QUndoStack>
#include <QWidget>
#include <chrono>

#include "app/settings/SettingsSidebarList.h"
#include "app/settings/SettingsSidebarProviderOrderBanner.h"
#include "app/settings/SettingsSidebarSearchField.h"
#include "app/settings/SettingsSidebarSortToggle.h"
#include "app/settings/logic/SettingsSelection.h"
#include "app/settings/logic/SettingsSidebarModel.h"
#include "app/settings/logic/SidebarRowPainter.h"
#include "app/settings/logic/SidebarScanState.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/preferences/ProviderSettingsStore.h"

class QVBoxLayout;

namespace zorvan::settings {

struct SettingsSidebarOptions {
  SidebarAppIconSource appIcon;  // empty: the window icon, else the about chip
  SettingsSidebarProviderOrderBanner::Options banner;
};

class SettingsSidebarView final : public QWidget {
  Q_OBJECT

 public:
  SettingsSidebarView(shell::ProviderSettingsStore& store, SidebarScanState& scan,
                      SettingsSelection& selection, shell::LocalizationManager& l10n,
                      QUndoStack* undoStack, SettingsSidebarOptions options = {},
                      QWidget* parent = nullptr);

  SettingsSidebarModel& model() { return m_model; }
  SettingsSidebarList* list() const { return m_list; }
  SettingsSidebarSearchField* searchField() const { return m_search; }
  SettingsSidebarSortToggle* sortToggle() const { return m_sortToggle; }
  // nullptr while the store holds no snapshot.
  SettingsSidebarProviderOrderBanner* banner() const { return m_banner; }
  // nullptr while the notice is not listed.
  QPushButton* clearFiltersButton() const { return m_clearFilters; }

 private:
  void highlight(const SettingsPane& pane);
  void selectionChosen(const QItemSelection& selected);
  void followModel();
  void followBanner();
  void retranslate();

  shell::ProviderSettingsStore& m_store;
  SettingsSelection& m_selection;
  shell::LocalizationManager& m_l10n;
  SettingsSidebarOptions m_options;
  SettingsSidebarModel m_model;
  SettingsSidebarSearchField* m_search;
  SettingsSidebarSortToggle* m_sortToggle;
  SettingsSidebarList* m_list;
  QVBoxLayout* m_listColumn;
  QPointer<SettingsSidebarProviderOrderBanner> m_banner;
  QPointer<QPushButton> m_clearFilters;
  bool m_highlighting = false;
};

}  // namespace zorvan::settings
