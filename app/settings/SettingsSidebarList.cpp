#include "app/settings/SettingsSidebarList.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QPainter>

#include "app/settings/logic/PlainText.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings {
namespace {

using RowKind = SettingsSidebarModel::RowKind;

// One turn of the progress indicator takes a second, in eight steps.
constexpr int kSpinnerStepMs = 125;
constexpr qreal kSpinnerStep = 1.0 / 8;
constexpr qreal kDropIndicatorWidth = 2;
constexpr qreal kDropIndicatorLeft = 12;
constexpr qreal kDropIndicatorRight = 8;
constexpr qreal kDropIndicatorDot = 3;

}  // namespace

ProviderRowsMimeData::ProviderRowsMimeData(const QObject* origin, QStringList shownIds,
                                           std::set<int> offsets)
    : m_origin(origin), m_shownIds(std::move(shownIds)), m_offsets(std::move(offsets)) {
  // Other applications only learn that something of ours is being dragged.
  setData(QString::fromLatin1(kFormat), QByteArray());
}

SettingsSidebarList::SettingsSidebarList(SettingsSidebarModel& model, SidebarAppIconSource appIcon,
                                         QWidget* parent)
    : SelectableRowsListView(parent),
      m_model(model),
      m_delegate(new SettingsSidebarDelegate(model, std::move(appIcon), this)) {
  setObjectName(QStringLiteral("settings-sidebar-list"));
  setModel(&m_model);
  setItemDelegate(m_delegate);
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The notice wraps: its height follows the width.
  setResizeMode(QListView::Adjust);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDefaultDropAction(Qt::MoveAction);

  m_spinner.setInterval(kSpinnerStepMs);
  connect(&m_spinner, &QTimer::timeout, this, [this] {
    m_spinnerPhase = std::fmod(m_spinnerPhase + kSpinnerStep, 1.0);
    m_delegate->setSpinnerPhase(m_spinnerPhase);
    viewport()->update();
  });
  connect(&m_model, &QAbstractItemModel::dataChanged, this, &SettingsSidebarList::followScanning);
  connect(&m_model, &QAbstractItemModel::modelReset, this, &SettingsSidebarList::followScanning);
  followScanning();
}

QMenu* SettingsSidebarList::contextMenuFor(const QModelIndex& index, QWidget* parent) {
  if (!index.isValid() || index.model() != &m_model ||
      m_model.kind(index.row()) != RowKind::provider) {
    return nullptr;
  }
  const QString id = index.data(SettingsSidebarModel::ProviderIdRole).toString();
  const bool enabled = index.data(SettingsSidebarModel::IsEnabledRole).toBool();
  auto* menu = new QMenu(parent);
  QAction* toggle = menu->addAction(withoutMnemonic(
      shell::SettingsStrings::text(enabled ? "disable" : "enable", m_model.language())));
  SettingsSidebarModel* model = &m_model;
  connect(toggle, &QAction::triggered, model,
          [model, id, enabled] { model->setProviderEnabled(id, !enabled); });
  return menu;
}

std::optional<int> SettingsSidebarList::dropOffset(const QPoint& position) const {
  const auto count = static_cast<int>(m_model.shownProviderIds().size());
  if (!m_model.canReorderProviders() || count == 0) return std::nullopt;
  const int header = m_model.checksHeaderRow();
  const QModelIndex index = indexAt(position);
  if (!index.isValid()) {
    const QRect last = visualRect(m_model.index(header + count));
    return position.y() > last.bottom() ? std::optional<int>(count) : std::nullopt;
  }
  switch (m_model.kind(index.row())) {
    case RowKind::checksHeader:
      return 0;
    case RowKind::provider: {
      const QRect rect = visualRect(index);
      const bool lowerHalf = position.y() - rect.top() >= rect.height() / 2;
      return m_model.providerOffset(index.row()) + (lowerHalf ? 1 : 0);
    }
    default:
      return std::nullopt;
  }
}

void SettingsSidebarList::startDrag(Qt::DropActions) {
  if (!m_model.canReorderProviders()) return;
  std::set<int> offsets;
  for (const QModelIndex& index : selectedIndexes()) {
    if (const int offset = m_model.providerOffset(index.row()); offset >= 0) offsets.insert(offset);
  }
  if (offsets.empty()) return;
  const QModelIndex first = m_model.index(m_model.checksHeaderRow() + 1 + *offsets.begin());
  const QRect rect = visualRect(first);
  auto* drag = new QDrag(this);
  drag->setMimeData(new ProviderRowsMimeData(this, m_model.shownProviderIds(), offsets));
  drag->setPixmap(viewport()->grab(rect));
  drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
  // The drop itself moves the checks through the model; nothing is removed here afterwards.
  drag->exec(Qt::MoveAction, Qt::MoveAction);
  showDropOffset(std::nullopt);
}

const ProviderRowsMimeData* SettingsSidebarList::ownDrag(const QMimeData* mimeData) const {
  const auto* rows = qobject_cast<const ProviderRowsMimeData*>(mimeData);
  return rows != nullptr && rows->origin() == this ? rows : nullptr;
}

void SettingsSidebarList::dragEnterEvent(QDragEnterEvent* event) {
  if (ownDrag(event->mimeData()) == nullptr || !m_model.canReorderProviders()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void SettingsSidebarList::dragMoveEvent(QDragMoveEvent* event) {
  const std::optional<int> offset = ownDrag(event->mimeData()) != nullptr
                                        ? dropOffset(event->position().toPoint())
                                        : std::nullopt;
  showDropOffset(offset);
  if (!offset) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void SettingsSidebarList::dragLeaveEvent(QDragLeaveEvent* event) {
  showDropOffset(std::nullopt);
  event->accept();
}

void SettingsSidebarList::dropEvent(QDropEvent* event) {
  showDropOffset(std::nullopt);
  const ProviderRowsMimeData* rows = ownDrag(event->mimeData());
  const std::optional<int> offset =
      rows != nullptr ? dropOffset(event->position().toPoint()) : std::nullopt;
  if (!offset) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  m_model.moveProviderRows(rows->shownIds(), rows->offsets(), *offset);
}

void SettingsSidebarList::contextMenuEvent(QContextMenuEvent* event) {
  const bool byPointer = event->reason() == QContextMenuEvent::Mouse;
  const QModelIndex index = byPointer ? indexAt(event->pos()) : currentIndex();
  QMenu* menu = contextMenuFor(index, this);
  if (menu == nullptr) {
    event->ignore();
    return;
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(byPointer ? event->globalPos()
                        : viewport()->mapToGlobal(visualRect(index).bottomLeft()));
}

void SettingsSidebarList::paintEvent(QPaintEvent* event) {
  SelectableRowsListView::paintEvent(event);
  if (!m_dropOffset) return;
  const auto count = static_cast<int>(m_model.shownProviderIds().size());
  const int firstCheck = m_model.checksHeaderRow() + 1;
  const int y = *m_dropOffset < count
                    ? visualRect(m_model.index(firstCheck + *m_dropOffset)).top()
                    : visualRect(m_model.index(firstCheck + count - 1)).bottom() + 1;
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = palette().color(QPalette::Highlight);
  painter.setPen(QPen(accent, kDropIndicatorWidth, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(kDropIndicatorLeft, y),
                   QPointF(viewport()->width() - kDropIndicatorRight, y));
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawEllipse(QPointF(kDropIndicatorLeft - kDropIndicatorDot, y), kDropIndicatorDot,
                      kDropIndicatorDot);
}

void SettingsSidebarList::focusInEvent(QFocusEvent* event) {
  SelectableRowsListView::focusInEvent(event);
  viewport()->update();
}

void SettingsSidebarList::focusOutEvent(QFocusEvent* event) {
  SelectableRowsListView::focusOutEvent(event);
  viewport()->update();
}

void SettingsSidebarList::followScanning() {
  const auto& rows = m_model.rows();
  const bool scanning = std::any_of(rows.begin(), rows.end(), [](const SettingsSidebarRow& row) {
    const auto* check = std::get_if<SettingsSidebarProviderRow>(&row);
    return check != nullptr && check->isScanning;
  });
  if (scanning && !m_spinner.isActive()) m_spinner.start();
  if (!scanning) m_spinner.stop();
}

void SettingsSidebarList::showDropOffset(std::optional<int> offset) {
  if (offset == m_dropOffset) return;
  m_dropOffset = offset;
  viewport()->update();
}

}  // namespace zorvan::settings
