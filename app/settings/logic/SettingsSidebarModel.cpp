#include "app/settings/logic/SettingsSidebarModel.h"

#include <algorithm>

#include "app/shell/runtime/MainThread.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings {
namespace {

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

bool sameRows(const std::vector<SettingsSidebarRow>& a, const std::vector<SettingsSidebarRow>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const SettingsSidebarRow& x, const SettingsSidebarRow& y) {
                      return settingsSidebarRowIdentifier(x) == settingsSidebarRowIdentifier(y);
                    });
}

QVariant displayText(const SettingsSidebarRow& row) {
  return std::visit(Overloaded{
                        [](const SettingsSidebarPaneRow& r) { return r.title; },
                        [](const SettingsSidebarAboutRow& r) { return r.title; },
                        [](const SettingsSidebarChecksHeader& r) { return r.title; },
                        [](const SettingsSidebarProviderRow& r) { return r.provider.displayName; },
                        [](const SettingsSidebarNoticeRow& r) { return r.text; },
                        [](const SettingsSidebarClearFiltersRow& r) { return r.title; },
                    },
                    row);
}

// The roles only a check row answers.
QVariant providerData(const SettingsSidebarProviderRow& row, int role) {
  switch (role) {
    case Qt::AccessibleTextRole:
      return row.accessibleLabel;
    case SettingsSidebarModel::SymbolRole:
      return row.provider.icon;
    case SettingsSidebarModel::ProviderIdRole:
      return row.provider.id;
    case SettingsSidebarModel::IsEnabledRole:
      return row.isEnabled;
    case SettingsSidebarModel::FindingCountRole:
      return row.findingCount;
    case SettingsSidebarModel::IsDetectedRole:
      return row.isDetected;
    case SettingsSidebarModel::IsScanningRole:
      return row.isScanning;
    case SettingsSidebarModel::TrailingTextRole:
      return row.countText;
    case SettingsSidebarModel::DetectedHelpRole:
      return row.detectedHelp;
    default:
      return {};
  }
}

}  // namespace

SettingsSidebarModel::SettingsSidebarModel(shell::ProviderSettingsStore& store,
                                           SidebarScanState& scan, shell::LocalizationManager& l10n,
                                           QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_scan(scan), m_l10n(l10n) {
  m_rows = settingsSidebarRows(m_store, m_scan, m_query, m_l10n.language());
  m_canReorder = canReorderProviders();
  using Store = shell::ProviderSettingsStore;
  connect(&m_store, &Store::providersSortedAlphabeticallyChanged, this,
          &SettingsSidebarModel::refresh);
  connect(&m_store, &Store::providersEnabledOnlyChanged, this, &SettingsSidebarModel::refresh);
  connect(&m_store, &Store::hiddenChanged, this, &SettingsSidebarModel::refresh);
  connect(&m_store, &Store::orderChanged, this, &SettingsSidebarModel::refresh);
  connect(&m_scan, &SidebarScanState::countsChanged, this, &SettingsSidebarModel::refresh);
  connect(&m_scan, &SidebarScanState::scanningChanged, this, &SettingsSidebarModel::refresh);
  connect(&m_l10n, &shell::LocalizationManager::languageChanged, this,
          &SettingsSidebarModel::refresh);
}

int SettingsSidebarModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SettingsSidebarModel::data(const QModelIndex& index, int role) const {
  if (!holds(index)) return {};
  const SettingsSidebarRow& row = m_rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return displayText(row);
    case KindRole:
      return static_cast<int>(row.index());
    case IdentifierRole:
      return settingsSidebarRowIdentifier(row);
    case TagRole: {
      const auto pane = settingsSidebarRowTag(row);
      return pane ? QVariant(pane->storedValue()) : QVariant();
    }
    case MovableRole:
      return std::holds_alternative<SettingsSidebarProviderRow>(row) && m_canReorder;
    default:
      break;
  }
  if (const auto* check = std::get_if<SettingsSidebarProviderRow>(&row)) {
    return providerData(*check, role);
  }
  if (const auto* pane = std::get_if<SettingsSidebarPaneRow>(&row)) {
    if (role == SymbolRole) return pane->systemImage;
    if (role == ColorRole) return pane->color;
  }
  if (const auto* header = std::get_if<SettingsSidebarChecksHeader>(&row)) {
    if (role == TrailingTextRole || role == Qt::AccessibleDescriptionRole) return header->count;
  }
  if (role == Qt::AccessibleTextRole) return displayText(row);
  return {};
}

Qt::ItemFlags SettingsSidebarModel::flags(const QModelIndex& index) const {
  if (!holds(index)) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  switch (kind(index.row())) {
    case RowKind::provider:
      result |= Qt::ItemIsSelectable;
      if (m_canReorder) result |= Qt::ItemIsDragEnabled;
      break;
    case RowKind::pane:
    case RowKind::about:
      result |= Qt::ItemIsSelectable;
      break;
    default:
      break;
  }
  return result;
}

SettingsSidebarModel::RowKind SettingsSidebarModel::kind(int row) const {
  return static_cast<RowKind>(m_rows.at(static_cast<std::size_t>(row)).index());
}

bool SettingsSidebarModel::holds(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && !index.parent().isValid() &&
         index.row() < rowCount() && index.column() == 0;
}

std::optional<SettingsPane> SettingsSidebarModel::tag(const QModelIndex& index) const {
  if (!holds(index)) return std::nullopt;
  return settingsSidebarRowTag(m_rows.at(static_cast<std::size_t>(index.row())));
}

int SettingsSidebarModel::rowOf(const SettingsPane& pane) const {
  const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const SettingsSidebarRow& r) {
    return settingsSidebarRowTag(r) == pane;
  });
  return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

int SettingsSidebarModel::rowOf(const QString& identifier) const {
  const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const SettingsSidebarRow& r) {
    return settingsSidebarRowIdentifier(r) == identifier;
  });
  return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

QStringList SettingsSidebarModel::shownProviderIds() const {
  QStringList ids;
  for (const SettingsSidebarRow& row : m_rows) {
    if (const auto* check = std::get_if<SettingsSidebarProviderRow>(&row)) {
      ids.append(check->provider.id);
    }
  }
  return ids;
}

int SettingsSidebarModel::providerOffset(int row) const {
  if (row < 0 || row >= rowCount() || kind(row) != RowKind::provider) return -1;
  return row - checksHeaderRow() - 1;
}

int SettingsSidebarModel::checksHeaderRow() const {
  const auto found = std::find_if(m_rows.begin(), m_rows.end(), [](const SettingsSidebarRow& r) {
    return std::holds_alternative<SettingsSidebarChecksHeader>(r);
  });
  return static_cast<int>(found - m_rows.begin());
}

void SettingsSidebarModel::setQuery(const QString& query) {
  if (query == m_query) return;
  m_query = query;
  refresh();
  emit queryChanged(m_query);
}

bool SettingsSidebarModel::hasSearchText() const { return settings::hasSearchText(m_query); }

bool SettingsSidebarModel::canReorderProviders() const {
  return settings::canReorderProviders(m_store, m_query);
}

bool SettingsSidebarModel::canRestore() const { return canRestoreProviderOrder(m_store); }

bool SettingsSidebarModel::moveProviderRows(const std::set<int>& fromOffsets, int toOffset) {
  return moveProviderRows(shownProviderIds(), fromOffsets, toOffset);
}

bool SettingsSidebarModel::moveProviderRows(const QStringList& expected,
                                            const std::set<int>& fromOffsets, int toOffset) {
  shell::assertMainThread();
  if (!canReorderProviders()) return false;
  if (!m_store.moveProviders(expected, fromOffsets, toOffset)) return false;
  registerUndo();
  return true;
}

bool SettingsSidebarModel::restoreDefaultProviderOrder() {
  shell::assertMainThread();
  if (!m_store.resetOrder()) return false;
  registerUndo();
  return true;
}

void SettingsSidebarModel::clearFilters() {
  setQuery(QString());
  m_store.setProvidersEnabledOnly(false);
}

void SettingsSidebarModel::setProviderEnabled(const QString& id, bool enabled) {
  m_store.setEnabled(id, enabled);
}

void SettingsSidebarModel::registerUndo() {
  m_store.registerOrderUndo(shell::SettingsStrings::text("changeProviderOrder", m_l10n.language()),
                            m_undoStack);
}

void SettingsSidebarModel::refresh() {
  shell::assertMainThread();
  std::vector<SettingsSidebarRow> rows =
      settingsSidebarRows(m_store, m_scan, m_query, m_l10n.language());
  const bool canReorder = canReorderProviders();
  if (!sameRows(rows, m_rows)) {
    beginResetModel();
    m_rows = std::move(rows);
    m_canReorder = canReorder;
    endResetModel();
    return;
  }
  const bool reorderChanged = canReorder != m_canReorder;
  m_canReorder = canReorder;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool movableChanged =
        reorderChanged && std::holds_alternative<SettingsSidebarProviderRow>(rows[i]);
    if (rows[i] == m_rows[i] && !movableChanged) continue;
    m_rows[i] = std::move(rows[i]);
    const QModelIndex changed = index(static_cast<int>(i));
    emit dataChanged(changed, changed);
  }
}

}  // namespace zorvan::settings
