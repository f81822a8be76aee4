#include "app/settings/panes/SettingsProviderDetailView.h"

#include <QFrame>
#include <QVBoxLayout>

#include "app/panel/InspectionListView.h"
#include "app/panel/SwitchButton.h"
#include "app/panel/logic/AppViewModelMainPanel.h"
#include "app/settings/panes/PaneText.h"
#include "app/settings/panes/SettingsForm.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/preferences/ProviderSettingsStore.h"
#include "app/shell/viewmodel/AppViewModel.h"
#include "app/shell/viewmodel/UrlOpener.h"
#include "contracts/AppLogger.h"

namespace zorvan::settings {

// Builds a check's pane from top to bottom: a padded row with the show switch, a plain divider,
// then the inspection list taking the remaining height. The switch writes the provider store and
// is then reset from the store's hidden set, after every toggle and on every hiddenChanged. The
// list reads the view model through an adapter the view owns, and the destructor deletes the list
// before that adapter.
SettingsProviderDetailView::SettingsProviderDetailView(shell::Provider provider,
                                                       shell::AppViewModel& model,
                                                       shell::ProviderSettingsStore& settings,
                                                       shell::LocalizationManager& l10n,
                                                       shell::UrlOpener& opener, QWidget* parent)
    : QWidget(parent),
      m_provider(std::move(provider)),
      m_settings(settings),
      m_adapter(std::make_unique<panel::AppViewModelMainPanel>(model)) {
  // The provider's identifier in the object name gives each check's pane a distinct name.
  setObjectName(QStringLiteral("settings-provider-") + m_provider.id);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  const PaneText text(l10n.language());
  m_switch = new panel::SwitchButton(text.audit("show"), this);
  m_switch->setObjectName(QStringLiteral("settings-provider-show"));
  auto* switchRow = new QWidget(this);
  auto* switchLayout = new QHBoxLayout(switchRow);
  switchLayout->setContentsMargins(kSwitchPadding, kSwitchPadding, kSwitchPadding, kSwitchPadding);
  switchLayout->addWidget(m_switch);
  switchLayout->addStretch(1);
  layout->addWidget(switchRow);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  divider->setForegroundRole(QPalette::Mid);
  layout->addWidget(divider);

  panel::DetailServices services = panel::DetailServices::system();
  // Links open through the pane's opener, captured by reference; the other services keep the
  // system defaults.
  services.open = [&opener](const QUrl& url) { opener.open(url); };
  // The list is restricted to this provider's identifier, and nullopt leaves no type preselected.
  m_list = new panel::InspectionListView(*m_adapter, QStringList{m_provider.id}, std::nullopt,
                                         contracts::AppLogger::shared(), std::move(services), this);
  layout->addWidget(m_list, 1);

  // The first refresh runs before the toggled() connection exists, so setting the initial state
  // cannot write to the store.
  refresh();
  connect(m_switch, &QAbstractButton::toggled, this, [this](bool shown) {
    m_settings.setEnabled(m_provider.id, shown);
    // A refused hide changes nothing and emits nothing: show the store's answer either way.
    refresh();
  });
  connect(&m_settings, &shell::ProviderSettingsStore::hiddenChanged, this,
          &SettingsProviderDetailView::refresh);
}

// The list goes before the adapter it reads.
SettingsProviderDetailView::~SettingsProviderDetailView() { delete m_list; }

void SettingsProviderDetailView::refresh() {
  // Checked means the identifier is not in the hidden set. The quiet set keeps toggled() from
  // writing the store again with the value just read from it.
  setCheckedQuietly(*m_switch, !m_settings.hidden().contains(m_provider.id));
}

}  // namespace zorvan::settings
