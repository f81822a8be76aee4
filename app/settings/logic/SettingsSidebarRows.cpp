#include "app/settings/logic/SettingsSidebarRows.h"

#include <QLocale>

#include "app/settings/logic/PaneRows.h"
#include "app/shell/text/Placeholders.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/SettingsStrings.h"
#include "app/shell/text/TextMatching.h"
#include "contracts/AuditStrings.h"

namespace zorvan::settings {
namespace {

using contracts::AppLanguage;

QString auditText(std::string_view key, AppLanguage language) {
  return shell::toQString(
      contracts::AuditStrings::text(contracts::AuditStrings::values(), key, language));
}

// The accessible label joins the name and the state with a spaced em dash in every language.
const QString kLabelSeparator = QStringLiteral(" \u2014 ");

SettingsSidebarProviderRow providerRow(const shell::Provider& provider,
                                       const shell::ProviderSettingsStore& store,
                                       const SidebarScanState& scan, AppLanguage language) {
  SettingsSidebarProviderRow row;
  row.provider = provider;
  row.isEnabled = !store.hidden().contains(provider.id);
  row.findingCount = scan.count(provider.id);
  row.isDetected = row.findingCount > 0;
  row.isScanning = scan.scanning();
  if (row.findingCount > 0) row.countText = languageLocale(language).toString(row.findingCount);
  row.detectedHelp = auditText("detected_short", language);
  row.accessibleLabel = provider.displayName;
  if (!row.isEnabled) {
    row.accessibleLabel += kLabelSeparator + auditText("disabled", language);
  } else if (row.isDetected) {
    row.accessibleLabel += kLabelSeparator + row.detectedHelp;
  }
  return row;
}

}  // namespace

const std::vector<SettingsSidebarAppPane>& settingsSidebarAppPanes() {
  // The system colours gray, indigo, blue, teal and green.
  static const std::vector<SettingsSidebarAppPane> panes{
      {SettingsPane::general(), "gearshape.fill", QColor(142, 142, 147)},
      {SettingsPane::appearance(), "circle.righthalf.filled", QColor(88, 86, 214)},
      {SettingsPane::privacy(), "hand.raised.fill", QColor(0, 122, 255)},
      {SettingsPane::updates(), "arrow.triangle.2.circlepath", QColor(48, 176, 199)},
      {SettingsPane::about(), "info.circle.fill", QColor(52, 199, 89)},
  };
  return panes;
}

std::vector<SettingsSidebarAppPane> filteredAppPanes(const QStringList& tokens,
                                                     AppLanguage language) {
  std::vector<SettingsSidebarAppPane> visible;
  for (const SettingsSidebarAppPane& entry : settingsSidebarAppPanes()) {
    if (shell::allTokensMatch(tokens, {entry.pane.title({}, language)})) visible.push_back(entry);
  }
  return visible;
}

QString settingsSidebarRowIdentifier(const SettingsSidebarRow& row) {
  struct Identifier {
    QString operator()(const SettingsSidebarPaneRow& r) const {
      return QStringLiteral("settings-pane-") + r.pane.storedValue();
    }
    QString operator()(const SettingsSidebarAboutRow&) const {
      return QStringLiteral("settings-pane-about");
    }
    QString operator()(const SettingsSidebarChecksHeader&) const {
      return QStringLiteral("settings-sidebar-checks");
    }
    QString operator()(const SettingsSidebarProviderRow& r) const {
      return QStringLiteral("settings-provider-") + r.provider.id;
    }
    QString operator()(const SettingsSidebarNoticeRow&) const {
      return QStringLiteral("settings-sidebar-notice");
    }
    QString operator()(const SettingsSidebarClearFiltersRow&) const {
      return QStringLiteral("settings-sidebar-clear-filters");
    }
  };
  return std::visit(Identifier{}, row);
}

std::optional<SettingsPane> settingsSidebarRowTag(const SettingsSidebarRow& row) {
  if (const auto* pane = std::get_if<SettingsSidebarPaneRow>(&row)) return pane->pane;
  if (std::holds_alternative<SettingsSidebarAboutRow>(row)) return SettingsPane::about();
  if (const auto* check = std::get_if<SettingsSidebarProviderRow>(&row)) {
    return SettingsPane::provider(check->provider.id);
  }
  return std::nullopt;
}

bool hasSearchText(QStringView query) { return !query.trimmed().isEmpty(); }

bool canReorderProviders(const shell::ProviderSettingsStore& store, QStringView query) {
  return !store.providersSortedAlphabetically() && !store.providersEnabledOnly() &&
         !hasSearchText(query);
}

bool canRestoreProviderOrder(const shell::ProviderSettingsStore& store) {
  return store.order() != shell::defaultProviderIds();
}

std::vector<SettingsSidebarRow> settingsSidebarRows(const shell::ProviderSettingsStore& store,
                                                    const SidebarScanState& scan,
                                                    const QString& query, AppLanguage language) {
  std::vector<SettingsSidebarRow> rows;
  const std::vector<SettingsSidebarAppPane> panes =
      filteredAppPanes(shell::searchTokens(query), language);
  for (const SettingsSidebarAppPane& entry : panes) {
    const QString title = entry.pane.title({}, language);
    if (entry.pane == SettingsPane::about()) {
      rows.emplace_back(SettingsSidebarAboutRow{title});
    } else {
      rows.emplace_back(SettingsSidebarPaneRow{entry.pane, title, entry.systemImage, entry.color});
    }
  }

  const std::vector<shell::Provider> catalog =
      shell::providerCatalog(shell::defaultProviderIds(), shell::defaultProviderIcons(),
                             contracts::AuditStrings::values(), language);
  const QString enabledCount =
      languageLocale(language).toString(store.enabledProviderCount(catalog));
  rows.emplace_back(SettingsSidebarChecksHeader{
      auditText("checks", language),
      shell::fillPlaceholders(shell::SettingsStrings::text("providersOnCount", language),
                              {enabledCount})});

  const std::vector<shell::Provider> visible = store.filteredProviders(catalog, query);
  for (const shell::Provider& provider : visible) {
    rows.emplace_back(providerRow(provider, store, scan, language));
  }

  const bool searching = hasSearchText(query);
  if (visible.empty() && !(!panes.empty() && searching)) {
    rows.emplace_back(SettingsSidebarNoticeRow{shell::SettingsStrings::text(
        searching ? "noMatchingSettingsOrProviders" : "noMatchingProviders", language)});
    rows.emplace_back(
        SettingsSidebarClearFiltersRow{shell::SettingsStrings::text("clearFilters", language)});
  }
  return rows;
}

}  // namespace zorvan::settings
