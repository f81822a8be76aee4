#include "app/settings/SettingsSidebarSortToggle.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include "app/panel/PlainToolTipWidget.h"
#include "app/panel/logic/PlainToolTip.h"
#include "app/settings/logic/PlainText.h"
#include "app/settings/logic/SidebarRowPainter.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings {
namespace {

constexpr QSize kSortFrame(24, 24);
constexpr QSize kMenuFrame(14, 24);
// The symbol beside callout text, and the chevron beside caption-2 text.
constexpr qreal kSortSymbolSize = 15;
constexpr qreal kChevronSymbolSize = 11;

bool read(const Binding<bool>& binding) { return binding.get && binding.get(); }

}  // namespace

SettingsSidebarSortToggle::SettingsSidebarSortToggle(Binding<bool> isOn, Binding<bool> enabledOnly,
                                                     std::function<bool()> canRestore,
                                                     std::function<void()> onRestore,
                                                     contracts::AppLanguage language,
                                                     QWidget* parent)
    : QWidget(parent),
      m_isOnBinding(std::move(isOn)),
      m_enabledOnlyBinding(std::move(enabledOnly)),
      m_canRestore(std::move(canRestore)),
      m_onRestore(std::move(onRestore)),
      m_language(language),
      m_menu(new QMenu(this)) {
  m_sort = new SidebarSymbolButton(
      QStringLiteral("arrow.up.arrow.down"), kSortFrame, kSortSymbolSize,
      [this](const QPalette& palette) {
        return m_sort->isChecked() ? sidebarAccentColor(palette) : sidebarSecondaryColor(palette);
      },
      this);
  m_sort->setObjectName(QStringLiteral("settings-sidebar-sort"));
  m_sort->setCheckable(true);
  m_menuButton = new SidebarSymbolButton(
      QStringLiteral("chevron.down"), kMenuFrame, kChevronSymbolSize,
      [this](const QPalette& palette) {
        return read(m_enabledOnlyBinding) ? sidebarAccentColor(palette)
                                          : sidebarSecondaryColor(palette);
      },
      this);
  m_menuButton->setObjectName(QStringLiteral("settings-sidebar-sort-menu"));

  m_menu->setToolTipsVisible(true);
  m_enabledOnly = m_menu->addAction(QString());
  m_enabledOnly->setCheckable(true);
  m_menu->addSeparator();
  m_restore = m_menu->addAction(QString());

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_sort);
  layout->addWidget(m_menuButton);

  connect(m_sort, &QAbstractButton::toggled, this, [this](bool on) {
    if (m_isOnBinding.set && read(m_isOnBinding) != on) m_isOnBinding.set(on);
    refresh();
  });
  connect(m_menuButton, &QAbstractButton::clicked, this, &SettingsSidebarSortToggle::openMenu);
  connect(m_enabledOnly, &QAction::toggled, this, [this](bool on) {
    if (m_enabledOnlyBinding.set && read(m_enabledOnlyBinding) != on) m_enabledOnlyBinding.set(on);
    refresh();
  });
  connect(m_restore, &QAction::triggered, this, [this] {
    if (m_onRestore) m_onRestore();
    refresh();
  });
  connect(m_menu, &QMenu::aboutToShow, this, &SettingsSidebarSortToggle::refresh);
  retranslate(language);
}

void SettingsSidebarSortToggle::refresh() {
  {
    const QSignalBlocker blockSort(m_sort);
    m_sort->setChecked(read(m_isOnBinding));
    const QSignalBlocker blockEnabledOnly(m_enabledOnly);
    m_enabledOnly->setChecked(read(m_enabledOnlyBinding));
  }
  m_restore->setEnabled(m_canRestore && m_canRestore());
  panel::setPlainToolTip(
      *m_sort, shell::SettingsStrings::text(
                   m_sort->isChecked() ? "sortAlphabeticallyOnHelp" : "sortAlphabeticallyOffHelp",
                   m_language));
  m_sort->update();
  m_menuButton->update();
}

void SettingsSidebarSortToggle::retranslate(contracts::AppLanguage language) {
  m_language = language;
  using shell::SettingsStrings;
  m_sort->setAccessibleName(SettingsStrings::text("sortAlphabetically", language));
  const QString menuTitle = SettingsStrings::text("providerSortingMenu", language);
  m_menuButton->setAccessibleName(menuTitle);
  panel::setPlainToolTip(*m_menuButton, menuTitle);
  m_menu->setTitle(withoutMnemonic(menuTitle));
  m_enabledOnly->setText(withoutMnemonic(SettingsStrings::text("onlyShowEnabled", language)));
  m_restore->setText(withoutMnemonic(SettingsStrings::text("restoreDefaultOrder", language)));
  // A menu item has no accessible description in Qt: its help is the tooltip alone.
  m_restore->setToolTip(
      panel::plainToolTip(SettingsStrings::text("restoreDefaultOrderHelp", language)));
  refresh();
}

void SettingsSidebarSortToggle::openMenu() {
  m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

}  // namespace zorvan::settings
