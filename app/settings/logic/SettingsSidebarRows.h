#pragma once

// What the settings sidebar lists, as plain values: the application panes, the "Checks" header
// with its count, the visible checks, and the notice with its Clear Filters row.
//
// settingsSidebarRows() computes the whole list from the provider settings store, the scan state,
// the search query and the interface language, in this order:
//  1. the application panes whose title (in the language) holds every search token, in table
//     order; about as an about row, the others as pane rows;
//  2. the checks header: the audit text of "checks" and the application text "providersOnCount"
//     filled with the number of the eight checks that are not hidden (the query and the
//     enabled-only switch do not change it);
//  3. the store's filteredProviders() of the catalog for the query, one provider row each;
//  4. when no check is listed and not (some pane is listed and the query has text): the notice
//     ("noMatchingSettingsOrProviders" with a query, else "noMatchingProviders") and the Clear
//     Filters row.
// A check row's count is the scan state's count(), detected when above 0, written in the
// language's number format (no text for 0); its accessible label is the display name, followed by
// " — " and the audit text "detected_short" when it is shown and detected, or "disabled" when it
// is hidden.
//
// Texts come from the shipped tables; numbers and placeholders are filled by our own code, never
// by a format function. Reading the store belongs to the main thread; everything else is pure.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <variant>
#include <vector>

#include "app/settings/logic/SettingsPane.h"
#include "app/settings/logic/SidebarScanState.h"
#include "app/shell/preferences/Provider.h"
#include "app/shell/preferences/ProviderSettingsStore.h"
#include "contracts/AppLanguage.h"

namespace zorvan::settings {

// One entry of the application panes table.
struct SettingsSidebarAppPane {
  SettingsPane pane;
  QString systemImage;
  QColor color;

  friend bool operator==(const SettingsSidebarAppPane&, const SettingsSidebarAppPane&) = default;
};

// general, appearance, privacy, updates, about; built once per process.
const std::vector<SettingsSidebarAppPane>& settingsSidebarAppPanes();

// The entries whose title in `language` holds every token (allTokensMatch); all for no tokens.
std::vector<SettingsSidebarAppPane> filteredAppPanes(const QStringList& tokens,
                                                     contracts::AppLanguage language);

struct SettingsSidebarPaneRow {
  SettingsPane pane;
  QString title;
  QString systemImage;
  QColor color;

  friend bool operator==(const SettingsSidebarPaneRow&, const SettingsSidebarPaneRow&) = default;
};

struct SettingsSidebarAboutRow {
  QString title;

  friend bool operator==(const SettingsSidebarAboutRow&, const SettingsSidebarAboutRow&) = default;
};

struct SettingsSidebarChecksHeader {
  QString title;
  QString count;  // "7 on"

  friend bool operator==(const SettingsSidebarChecksHeader&,
                         const SettingsSidebarChecksHeader&) = default;
};

struct SettingsSidebarProviderRow {
  shell::Provider provider;
  bool isEnabled = true;
  bool isDetected = false;
  int findingCount = 0;
  bool isScanning = false;
  QString countText;  // findingCount in the language's number format; empty for 0
  QString accessibleLabel;
  QString detectedHelp;  // the hover help of the detected mark

  // The icon takes no part: a row is redrawn only when something it shows changed.
  friend bool operator==(const SettingsSidebarProviderRow& a, const SettingsSidebarProviderRow& b) {
    return a.provider.id == b.provider.id && a.provider.displayName == b.provider.displayName &&
           a.isEnabled == b.isEnabled && a.isDetected == b.isDetected &&
           a.findingCount == b.findingCount && a.isScanning == b.isScanning &&
           a.countText == b.countText && a.accessibleLabel == b.accessibleLabel &&
           a.detectedHelp == b.detectedHelp;
  }
};

struct SettingsSidebarNoticeRow {
  QString text;

  friend bool operator==(const SettingsSidebarNoticeRow&,
                         const SettingsSidebarNoticeRow&) = default;
};

struct SettingsSidebarClearFiltersRow {
  QString title;

  friend bool operator==(const SettingsSidebarClearFiltersRow&,
                         const SettingsSidebarClearFiltersRow&) = default;
};

using SettingsSidebarRow = std::variant<SettingsSidebarPaneRow, SettingsSidebarAboutRow,
                                        SettingsSidebarChecksHeader, SettingsSidebarProviderRow,
                                        SettingsSidebarNoticeRow, SettingsSidebarClearFiltersRow>;

// "settings-pane-<word>" (about included), "settings-provider-<id>", and
// "settings-sidebar-checks", "settings-sidebar-notice", "settings-sidebar-clear-filters".
QString settingsSidebarRowIdentifier(const SettingsSidebarRow& row);
// The pane a row selects; nothing for the header, the notice and Clear Filters.
std::optional<SettingsPane> settingsSidebarRowTag(const SettingsSidebarRow& row);

// The query holds something besides whitespace.
bool hasSearchText(QStringView query);
// The check rows show all eight checks in the stored order: neither switch is on and the query
// is blank.
bool canReorderProviders(const shell::ProviderSettingsStore& store, QStringView query);
// The stored order differs from the default order.
bool canRestoreProviderOrder(const shell::ProviderSettingsStore& store);

std::vector<SettingsSidebarRow> settingsSidebarRows(const shell::ProviderSettingsStore& store,
                                                    const SidebarScanState& scan,
                                                    const QString& query,
                                                    contracts::AppLanguage language);

}  // namespace zorvan::settings
