#pragma once

// What the settings panes show for a state, as values (the widgets only place them).
//
// updateStateRows(): the update state row by the update controller's state —
//   idle       nothing;
//   checking   a progress indicator and "checking";
//   current    "current" with the check mark, in green;
//   failed     "failed" in orange;
//   available  "available" with the version filled in (plain text, one pass), then the
//              "Install Update…" button.
// loginRows(): the login switch reads on for enabled and requires-approval; the approval hint
// shows only while approval is required, the failure text only while the last change failed.
// lastScanText(): "—" (one em dash) before the first merged scan, else the time of day in the
// locale's short time format.
// versionAndBuild(): the version, a blank and the build in parentheses, the build as plain
// decimal digits ("1.2 (34)", also "1.2 (12345)" where the locale would group digits).
//
// Texts in `language`; SettingsStrings lookups with a language, so any thread.

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/shell/installation/NativeUpdateController.h"
#include "app/shell/platform/LoginItemService.h"
#include "auditcore/Snapshot.h"
#include "contracts/AppLanguage.h"

namespace zorvan::settings {

enum class PaneTone { plain, secondary, green, orange };

struct UpdateStateRows {
  bool progress = false;
  QString text;  // empty: no text
  PaneTone tone = PaneTone::plain;
  bool checkMark = false;
  bool installButton = false;

  friend bool operator==(const UpdateStateRows&, const UpdateStateRows&) = default;
};

UpdateStateRows updateStateRows(const shell::NativeUpdateController::State& state,
                                contracts::AppLanguage language);

struct LoginRows {
  bool switchOn = false;
  bool approvalHint = false;
  bool failure = false;

  friend bool operator==(const LoginRows&, const LoginRows&) = default;
};

LoginRows loginRows(shell::LoginItemStatus status, bool hasError);

QString lastScanText(const std::optional<auditcore::TimePoint>& updated, const QLocale& locale);

QString versionAndBuild(std::string_view version, std::int64_t build);

// The locale of an interface language ("zh-Hans", "pt-BR", ...).
QLocale languageLocale(contracts::AppLanguage language);

}  // namespace zorvan::settings
