#pragma once

// Paints the sidebar's rows with paintSidebarRow() and sizes them with sidebarRowHeight().
//
// The about row's icon comes from the icon source once, at the first paint, and is kept as long as
// the delegate (the settings window's content) lives. The source gives the 20-point application
// icon, or a null image when it cannot make one; then the application's window icon serves, and
// without that the about entry's chip.
// Hovering the detected dot of a check shows its help text (as plain text).
//
// Main thread only; the model must outlive the delegate.

#include <QImage>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "app/settings/logic/SettingsSidebarModel.h"
#include "app/settings/logic/SidebarRowPainter.h"

namespace zorvan::settings {

class SettingsSidebarDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  SettingsSidebarDelegate(const SettingsSidebarModel& model, SidebarAppIconSource appIcon,
                          QObject* parent = nullptr);

  void setSpinnerPhase(qreal phase) { m_spinnerPhase = phase; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // The about icon as painted (made at the first call); null when the chip is painted instead.
  const QImage& aboutIcon(qreal devicePixelRatio) const;

 private:
  const SettingsSidebarModel& m_model;
  SidebarAppIconSource m_appIcon;
  mutable std::optional<QImage> m_aboutIcon;
  qreal m_spinnerPhase = 0;
};

}  // namespace zorvan::settings
