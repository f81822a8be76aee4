#pragma once

// The one user notification a scan result posts about its changes.
//
// Only changes whose action is not "observed" count. The lead change is the first one of the
// highest risk. Title: "Zorvan · " and the audit text of the lead's category. Body: the audit text
// of its action, the display label of its service (else "networkExtension" for a "network" kind
// in "extensions", else its kind) and, when its `after` is not empty, the audit text of `after`,
// joined by " · ", then " (<number of counted changes>)". The identifier is always kIdentifier,
// so a new notification replaces the last one. Pure: texts come from the table in `language`.

#include <optional>
#include <vector>

#include "app/shell/platform/UserNotificationCenter.h"
#include "auditcore/Change.h"
#include "contracts/AuditStrings.h"

namespace zorvan::shell {

inline constexpr const char* kChangeNotificationIdentifier = "zorvan.changes";

// None when no change counts.
std::optional<NotificationRequest> changeNotification(const std::vector<auditcore::Change>& changes,
                                                      const contracts::AuditTable& table,
                                                      contracts::AppLanguage language);

}  // namespace zorvan::shell
