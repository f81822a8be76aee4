#include "app/settings/SettingsSidebarView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/settings/logic/PlainText.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings {
namespace {

constexpr int kSidebarInset = 8;
constexpr int kSearchRowInset = 8;
constexpr int kSearchRowTop = 16;
constexpr int kSearchRowBottom = 8;
constexpr int kSearchRowSpacing = 6;
constexpr int kClearFiltersIndent = 2;
const QString kClearFiltersId = QStringLiteral("settings-sidebar-clear-filters");

}  // namespace

SettingsSidebarView::SettingsSidebarView(shell::ProviderSettingsStore& store,
                                         SidebarScanState& scan, SettingsSelection& selection,
                                         shell::LocalizationManager& l10n, QUndoStack* undoStack,
                                         SettingsSidebarOptions options, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_selection(selection),
      m_l10n(l10n),
      m_options(std::move(options)),
      m_model(store, scan, l10n) {
  setObjectName(QStringLiteral("settings-sidebar"));
  m_model.setUndoStack(undoStack);
  const contracts::AppLanguage language = l10n.language();
  m_search = new SettingsSidebarSearchField(language, this);
  m_search->setObjectName(QStringLiteral("settings-sidebar-search"));
  using Store = shell::ProviderSettingsStore;
  m_sortToggle = new SettingsSidebarSortToggle(
      Binding<bool>{[&store] { return store.providersSortedAlphabetically(); },
                    [&store](const bool& on) { store.setProvidersSortedAlphabetically(on); }},
      Binding<bool>{[&store] { return store.providersEnabledOnly(); },
                    [&store](const bool& on) { store.setProvidersEnabledOnly(on); }},
      [this] { return m_model.canRestore(); }, [this] { m_model.restoreDefaultProviderOrder(); },
      language, this);
  m_list = new SettingsSidebarList(m_model, m_options.appIcon, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSidebarInset, 0, kSidebarInset, 0);
  column->setSpacing(0);
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(kSearchRowInset, kSearchRowTop, kSearchRowInset, kSearchRowBottom);
  searchRow->setSpacing(kSearchRowSpacing);
  searchRow->addWidget(m_search, 1);
  searchRow->addWidget(m_sortToggle);
  column->addLayout(searchRow);
  m_listColumn = new QVBoxLayout;
  m_listColumn->setSpacing(0);
  m_listColumn->addWidget(m_list, 1);
  column->addLayout(m_listColumn, 1);

  connect(m_search, &SettingsSidebarSearchField::textChanged, &m_model,
          &SettingsSidebarModel::setQuery);
  connect(&m_model, &SettingsSidebarModel::queryChanged, m_search,
          &SettingsSidebarSearchField::setText);
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &SettingsSidebarView::selectionChosen);
  connect(&m_selection, &SettingsSelection::paneChanged, this,
          [this](const SettingsPane& pane) { highlight(pane); });
  connect(&m_model, &QAbstractItemModel::modelReset, this, &SettingsSidebarView::followModel);
  connect(&m_store, &Store::providerOrderUndoChanged, this, &SettingsSidebarView::followBanner);
  // The switches and whether the default order can be restored.
  connect(&m_store, &Store::orderChanged, m_sortToggle, &SettingsSidebarSortToggle::refresh);
  connect(&m_store, &Store::providersSortedAlphabeticallyChanged, m_sortToggle,
          &SettingsSidebarSortToggle::refresh);
  connect(&m_store, &Store::providersEnabledOnlyChanged, m_sortToggle,
          &SettingsSidebarSortToggle::refresh);
  connect(&m_l10n, &shell::LocalizationManager::languageChanged, this,
          &SettingsSidebarView::retranslate);

  setTabOrder(m_search->lineEdit(), m_search->clearButton());
  setTabOrder(m_search->clearButton(), m_sortToggle->sortButton());
  setTabOrder(m_sortToggle->sortButton(), m_sortToggle->menuButton());
  setTabOrder(m_sortToggle->menuButton(), m_list);

  retranslate();
  followModel();
  followBanner();
}

void SettingsSidebarView::highlight(const SettingsPane& pane) {
  m_highlighting = true;
  const int row = m_model.rowOf(pane);
  if (row >= 0) {
    const QModelIndex index = m_model.index(row);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
  } else {
    m_list->selectionModel()->clearSelection();
  }
  m_highlighting = false;
}

void SettingsSidebarView::selectionChosen(const QItemSelection& selected) {
  if (m_highlighting) return;
  // The row just chosen, not the first selected one: assistive technology adds its row to the
  // selection (the old row may still be in it) rather than replacing it.
  for (const QModelIndex& index : selected.indexes()) {
    if (const auto pane = m_model.tag(index)) {
      // A new pane is highlighted when the selection says it changed; the same pane is
      // highlighted again here, which drops any other row assistive technology added.
      if (*pane == m_selection.pane()) {
        highlight(*pane);
      } else {
        m_selection.select(*pane);
      }
      return;
    }
  }
  // A click on the header or the notice, a Ctrl+click, or assistive technology clearing the
  // selection before it selects: a pane stays selected all the same, so its row stays highlighted.
  highlight(m_selection.pane());
}

void SettingsSidebarView::followModel() {
  highlight(m_selection.pane());
  // The list dropped (and deletes later) the button of the previous rows.
  m_clearFilters = nullptr;
  const int row = m_model.rowOf(kClearFiltersId);
  if (row < 0) return;
  // A real button over the row, so keyboard and assistive technology can press it.
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  // The button's text lines up with the notice above it.
  layout->setContentsMargins(kClearFiltersIndent, 0, 0, 0);
  auto* button = new QPushButton(holder);
  button->setObjectName(kClearFiltersId);
  button->setFlat(true);
  layout->addWidget(button);
  layout->addStretch(1);
  connect(button, &QPushButton::clicked, &m_model, &SettingsSidebarModel::clearFilters);
  m_list->setIndexWidget(m_model.index(row), holder);
  m_clearFilters = button;
  retranslate();
}

void SettingsSidebarView::followBanner() {
  const auto& snapshot = m_store.providerOrderUndo();
  if (m_banner && (!snapshot || m_banner->snapshotId() != snapshot->id)) {
    // Possibly inside the banner's own Undo click: hide now, delete once that has returned.
    m_banner->hide();
    m_banner->deleteLater();
    m_banner = nullptr;
  }
  if (!snapshot || m_banner) return;
  shell::ProviderSettingsStore* store = &m_store;
  m_banner = new SettingsSidebarProviderOrderBanner(
      snapshot->id, [store] { store->undoOrderChange(); }, m_options.banner, m_l10n.language(),
      this);
  m_listColumn->addWidget(m_banner);
  m_banner->show();
  setTabOrder(m_list, m_banner->undoButton());
}

void SettingsSidebarView::retranslate() {
  const contracts::AppLanguage language = m_l10n.language();
  m_search->retranslate(language);
  m_sortToggle->retranslate(language);
  m_list->setAccessibleName(shell::SettingsStrings::text("settings", language));
  if (m_banner) m_banner->retranslate(language);
  if (m_clearFilters) {
    const QString title = shell::SettingsStrings::text("clearFilters", language);
    m_clearFilters->setText(withoutMnemonic(title));
    m_clearFilters->setAccessibleName(title);
  }
}

}  // namespace zorvan::settings
