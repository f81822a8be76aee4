#include "app/settings/SettingsSidebarDelegate.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QToolTip>

#include "app/panel/logic/PlainToolTip.h"
#include "app/settings/logic/SidebarRowPainter.h"

namespace zorvan::settings {

SettingsSidebarDelegate::SettingsSidebarDelegate(const SettingsSidebarModel& model,
                                                 SidebarAppIconSource appIcon, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_appIcon(std::move(appIcon)) {}

const QImage& SettingsSidebarDelegate::aboutIcon(qreal devicePixelRatio) const {
  if (!m_aboutIcon) {
    QImage icon = m_appIcon ? m_appIcon() : QImage();
    if (icon.isNull()) {
      const QIcon windowIcon = QGuiApplication::windowIcon();
      const QSize size(static_cast<int>(kAboutIconSize), static_cast<int>(kAboutIconSize));
      if (!windowIcon.isNull()) icon = windowIcon.pixmap(size, devicePixelRatio).toImage();
    }
    m_aboutIcon = icon;
  }
  return *m_aboutIcon;
}

void SettingsSidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= m_model.rowCount()) return;
  const SettingsSidebarRow& row = m_model.rows()[static_cast<std::size_t>(index.row())];
  SidebarRowPaintState state;
  state.palette = option.palette;
  state.font = option.font;
  state.selected = option.state.testFlag(QStyle::State_Selected);
  state.focused = option.widget != nullptr && option.widget->hasFocus();
  state.spinnerPhase = m_spinnerPhase;
  if (std::holds_alternative<SettingsSidebarAboutRow>(row)) {
    state.aboutIcon = aboutIcon(painter->device()->devicePixelRatioF());
  }
  paintSidebarRow(*painter, option.rect, row, state);
}

QSize SettingsSidebarDelegate::sizeHint(const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= m_model.rowCount()) return {};
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const int width = view ? view->viewport()->width() : option.rect.width();
  const SettingsSidebarRow& row = m_model.rows()[static_cast<std::size_t>(index.row())];
  return QSize(width, static_cast<int>(std::ceil(sidebarRowHeight(row, option.font, width))));
}

bool SettingsSidebarDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
  if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  if (index.isValid() && index.row() < m_model.rowCount()) {
    const auto* check = std::get_if<SettingsSidebarProviderRow>(
        &m_model.rows()[static_cast<std::size_t>(index.row())]);
    if (check != nullptr) {
      const ProviderRowLayout layout = providerRowLayout(option.rect, *check, option.font);
      if (layout.dot && layout.dot->adjusted(-3, -3, 3, 3).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), panel::plainToolTip(check->detectedHelp), view);
        return true;
      }
    }
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}

}  // namespace zorvan::settings
