#pragma once

// The pane the settings window shows: one of the application's five panes, or the settings of one
// check (provider) named by its identifier.
//
// Stored form (storedValue): "general", "appearance", "privacy", "updates", "about", or
// "provider:" followed by the identifier. from() decodes it exactly and case-sensitively: a
// provider pane only with one of `knownIds`; anything else decodes to nothing.
// Titles are looked up on every call (never cached): the application text of the pane's key, or
// for a provider the display name of the first provider in the list with that identifier, else
// the bare identifier. The overloads without a language use LocalizationManager::shared()'s, so
// they belong to the main thread; everything else is a pure value computation.

#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "app/shell/preferences/Provider.h"
#include "contracts/AppLanguage.h"

namespace zorvan::settings {

class SettingsPane {
 public:
  enum class Kind { provider, general, appearance, privacy, updates, about };

  static SettingsPane provider(QString id) { return SettingsPane(Kind::provider, std::move(id)); }
  static SettingsPane general() { return SettingsPane(Kind::general); }
  static SettingsPane appearance() { return SettingsPane(Kind::appearance); }
  static SettingsPane privacy() { return SettingsPane(Kind::privacy); }
  static SettingsPane updates() { return SettingsPane(Kind::updates); }
  static SettingsPane about() { return SettingsPane(Kind::about); }

  Kind kind() const { return m_kind; }
  // The check identifier of a provider pane; empty for the application panes.
  const QString& providerId() const { return m_providerId; }

  QString storedValue() const;
  static std::optional<SettingsPane> from(QStringView storedValue, const QSet<QString>& knownIds);

  QString title(const std::vector<shell::Provider>& providers,
                contracts::AppLanguage language) const;
  QString title(const std::vector<shell::Provider>& providers) const;

  friend bool operator==(const SettingsPane&, const SettingsPane&) = default;

 private:
  explicit SettingsPane(Kind kind, QString providerId = {})
      : m_kind(kind), m_providerId(std::move(providerId)) {}

  Kind m_kind;
  QString m_providerId;
};

}  // namespace zorvan::settings
