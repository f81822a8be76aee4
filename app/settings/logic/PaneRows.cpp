#include "app/settings/logic/PaneRows.h"

#include <QDateTime>

#include "app/shell/text/Placeholders.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings {

using Kind = shell::NativeUpdateController::State::Kind;

UpdateStateRows updateStateRows(const shell::NativeUpdateController::State& state,
                                contracts::AppLanguage language) {
  const auto text = [language](std::string_view key) {
    return shell::SettingsStrings::text(key, language);
  };
  switch (state.kind) {
    case Kind::idle:
      return {};
    case Kind::checking:
      return {.progress = true, .text = text("checking")};
    case Kind::current:
      return {.text = text("current"), .tone = PaneTone::green, .checkMark = true};
    case Kind::failed:
      return {.text = text("failed"), .tone = PaneTone::orange};
    case Kind::available:
      return {.text = shell::fillPlaceholders(text("available"), {state.version}),
              .installButton = true};
  }
  return {};
}

LoginRows loginRows(shell::LoginItemStatus status, bool hasError) {
  const bool approval = status == shell::LoginItemStatus::requiresApproval;
  return {.switchOn = approval || status == shell::LoginItemStatus::enabled,
          .approvalHint = approval,
          .failure = hasError};
}

QString lastScanText(const std::optional<auditcore::TimePoint>& updated, const QLocale& locale) {
  if (!updated) return QStringLiteral("\u2014");
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(updated->time_since_epoch()).count();
  return locale.toString(QDateTime::fromMSecsSinceEpoch(milliseconds).time(), QLocale::ShortFormat);
}

QString versionAndBuild(std::string_view version, std::int64_t build) {
  return shell::toQString(version) + QStringLiteral(" (") + QString::number(build) + u')';
}

QLocale languageLocale(contracts::AppLanguage language) {
  return QLocale(shell::toQString(language.rawValue()));
}

}  // namespace zorvan::settings
