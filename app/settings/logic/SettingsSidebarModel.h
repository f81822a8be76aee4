#pragma once

// The settings sidebar as a list model: the rows of settingsSidebarRows() over the provider
// settings store, the scan state, the interface language and the search query, with the actions
// on the check order.
//
// Rows and roles: Qt::DisplayRole is the row's text (pane title, "Checks", check name, notice,
// Clear Filters); Qt::AccessibleTextRole the label assistive technology reads (a check's label
// with its state); Qt::AccessibleDescriptionRole the header's count. The custom roles below carry
// the rest. Pane, about and check rows are selectable; a check row can be dragged only while
// canReorderProviders().
//
// Updates: every change of the store's switches, hidden set or order, of the language, of the
// query, of a count or of the scanning flag recomputes the rows. When the same rows are listed
// (same identifiers in the same order) only rows whose values changed get dataChanged(), one row
// at a time (a count change redraws that check's row alone); a different list resets the model.
// The model never touches the window's pane selection.
//
// Order actions (checks are addressed by their offset among the listed checks, in the list's
// before-move convention: a destination offset counts positions in the list before the move):
//  - moveProviderRows() does nothing unless canReorderProviders(); it hands the store the listed
//    check identifiers (or, for a drag, those the drag began with) as `expected`, so a stale list
//    changes nothing, and after a move registers the undo command ("changeProviderOrder") on the
//    undo stack, when one is set.
//  - restoreDefaultProviderOrder() resets the store's order and registers the undo likewise.
//  - clearFilters() empties the query and turns the enabled-only switch off.
//
// Main thread only. The store, the scan state, the language manager and the undo stack must
// outlive the model (the stack is held weakly).

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QUndoStack>
#include <set>
#include <vector>

#include "app/settings/logic/SettingsSidebarRows.h"
#include "app/settings/logic/SidebarScanState.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/preferences/ProviderSettingsStore.h"

namespace zorvan::settings {

class SettingsSidebarModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  // In the order of the SettingsSidebarRow alternatives.
  enum class RowKind { pane, about, checksHeader, provider, notice, clearFilters };

  enum Role {
    KindRole = Qt::UserRole + 1,  // RowKind as an int
    IdentifierRole,               // settingsSidebarRowIdentifier()
    TagRole,                      // the stored form of the row's pane; none without a pane
    MovableRole,                  // a check row while canReorderProviders()
    SymbolRole,                   // a pane row's chip symbol, a check's icon
    ColorRole,                    // a pane row's chip colour
    ProviderIdRole,
    IsEnabledRole,
    FindingCountRole,
    IsDetectedRole,
    IsScanningRole,
    TrailingTextRole,  // the header's count, a check's count text
    DetectedHelpRole,
  };

  SettingsSidebarModel(shell::ProviderSettingsStore& store, SidebarScanState& scan,
                       shell::LocalizationManager& l10n, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

  const std::vector<SettingsSidebarRow>& rows() const { return m_rows; }
  RowKind kind(int row) const;
  std::optional<SettingsPane> tag(const QModelIndex& index) const;
  // The row that selects `pane`; -1 when it is not listed.
  int rowOf(const SettingsPane& pane) const;
  // The row with that identifier; -1 when it is not listed.
  int rowOf(const QString& identifier) const;

  // The listed checks, in list order.
  QStringList shownProviderIds() const;
  // The offset of a check row among the listed checks; -1 for any other row.
  int providerOffset(int row) const;
  // The row of the listed checks' header (always listed).
  int checksHeaderRow() const;

  shell::ProviderSettingsStore& store() const { return m_store; }
  contracts::AppLanguage language() const { return m_l10n.language(); }
  const QString& query() const { return m_query; }
  void setQuery(const QString& query);
  bool hasSearchText() const;
  bool canReorderProviders() const;
  bool canRestore() const;

  bool moveProviderRows(const std::set<int>& fromOffsets, int toOffset);
  bool moveProviderRows(const QStringList& expected, const std::set<int>& fromOffsets,
                        int toOffset);
  bool restoreDefaultProviderOrder();
  void clearFilters();
  // Shows or hides a check (the store refuses to hide the last shown one).
  void setProviderEnabled(const QString& id, bool enabled);

  void setUndoStack(QUndoStack* stack) { m_undoStack = stack; }
  QUndoStack* undoStack() const { return m_undoStack; }

 signals:
  void queryChanged(const QString& query);

 private:
  // A valid index of this model's rows.
  bool holds(const QModelIndex& index) const;
  void refresh();
  void registerUndo();

  shell::ProviderSettingsStore& m_store;
  SidebarScanState& m_scan;
  shell::LocalizationManager& m_l10n;
  QPointer<QUndoStack> m_undoStack;
  QString m_query;
  std::vector<SettingsSidebarRow> m_rows;
  bool m_canReorder = false;
};

}  // namespace zorvan::settings
