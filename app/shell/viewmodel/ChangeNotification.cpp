#include "app/shell/viewmodel/ChangeNotification.h"

#include "app/shell/text/DisplayLabels.h"

namespace zorvan::shell {

std::optional<NotificationRequest> changeNotification(const std::vector<auditcore::Change>& changes,
                                                      const contracts::AuditTable& table,
                                                      contracts::AppLanguage language) {
  const auditcore::Change* lead = nullptr;
  int counted = 0;
  for (const auto& change : changes) {
    if (change.action == "observed") continue;
    ++counted;
    // Strictly higher only: among equal risks the earliest leads.
    if (lead == nullptr || change.risk > lead->risk) lead = &change;
  }
  if (lead == nullptr) return std::nullopt;

  const auto text = [&](std::string_view key) {
    return QString::fromStdString(contracts::AuditStrings::text(table, key, language));
  };
  std::string labelKey = lead->kind;
  if (lead->service) {
    labelKey = *lead->service;
  } else if (lead->kind == "network" && lead->category == "extensions") {
    labelKey = "networkExtension";
  }
  const QString separator = QStringLiteral(" · ");
  QString body = text(lead->action) + separator + sourceDisplayLabel(labelKey, table, language);
  if (!lead->after.empty()) body += separator + text(lead->after);
  body += QStringLiteral(" (") + QString::number(counted) + QLatin1Char(')');

  return NotificationRequest{QString::fromLatin1(kChangeNotificationIdentifier),
                             QStringLiteral("Zorvan · ") + text(lead->category), body};
}

}  // namespace zorvan::shell
