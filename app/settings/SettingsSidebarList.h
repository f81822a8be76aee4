#pragma once

// The sidebar's list in the sidebar style: transparent, frameless, one selected row at a time,
// rows painted by SettingsSidebarDelegate.
//
// Keyboard: Up and Down (and Home and End) step over the rows that cannot be selected (the
// header, the notice), so they move between panes and checks only.
// Context menu (pointer or keyboard): on a check row, one item, the application text "disable"
// while the check is shown and "enable" while it is hidden, which asks the model to hide or show
// it (the store may refuse; then nothing changes).
// Dragging: only check rows, only while the model allows reordering. A drag carries the checks'
// offsets and the list of checks as shown when it began; a drop becomes a destination offset among
// the checks in the before-move convention (the upper half of a check row drops before it, the
// lower half after it, the header before the first, the space below the last after it) and goes
// to the model, which refuses it when the shown list went stale meanwhile. Drops from elsewhere
// are refused.
// While a scan runs the list animates the checks' progress indicators.
//
// Main thread only; the model must outlive the list.

#include <QMimeData>
#include <QTimer>
#include <optional>
#include <set>

#include "app/panel/SelectableRowsListView.h"
#include "app/settings/SettingsSidebarDelegate.h"
#include "app/settings/logic/SettingsSidebarModel.h"

class QMenu;

namespace zorvan::settings {

// What a drag of check rows carries (the rows are addressed among the listed checks).
class ProviderRowsMimeData final : public QMimeData {
  Q_OBJECT

 public:
  static constexpr const char* kFormat = "application/x-zorvan-provider-rows";

  ProviderRowsMimeData(const QObject* origin, QStringList shownIds, std::set<int> offsets);

  const QObject* origin() const { return m_origin; }
  const QStringList& shownIds() const { return m_shownIds; }
  const std::set<int>& offsets() const { return m_offsets; }

 private:
  const QObject* m_origin;
  QStringList m_shownIds;
  std::set<int> m_offsets;
};

class SettingsSidebarList final : public panel::SelectableRowsListView {
  Q_OBJECT

 public:
  SettingsSidebarList(SettingsSidebarModel& model, SidebarAppIconSource appIcon,
                      QWidget* parent = nullptr);

  SettingsSidebarModel& sidebarModel() const { return m_model; }
  SettingsSidebarDelegate& delegate() const { return *m_delegate; }

  // The context menu of a row (owned by the caller); nullptr for rows without one.
  QMenu* contextMenuFor(const QModelIndex& index, QWidget* parent);
  // The destination offset among the checks of a drop at `position` (viewport coordinates);
  // nothing where no check can go.
  std::optional<int> dropOffset(const QPoint& position) const;
  // The drop indicator's destination while a drag hovers the list.
  std::optional<int> shownDropOffset() const { return m_dropOffset; }

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // The drag's data when it is a drag of this list's checks, else nullptr.
  const ProviderRowsMimeData* ownDrag(const QMimeData* mimeData) const;
  void followScanning();
  void showDropOffset(std::optional<int> offset);

  SettingsSidebarModel& m_model;
  SettingsSidebarDelegate* m_delegate;
  QTimer m_spinner;
  qreal m_spinnerPhase = 0;
  std::optional<int> m_dropOffset;
};

}  // namespace zorvan::settings
