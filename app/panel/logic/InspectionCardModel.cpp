#include "app/panel/logic/InspectionCardModel.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/panel/logic/PanelTextKeys.h"
#include "app/panel/logic/UITheme.h"
#include "app/shell/text/QtText.h"

namespace zorvan::panel {
namespace {

using auditcore::Finding;
using shell::toQString;

template <std::size_t N>
bool isIn(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Kinds whose card is titled by what they are rather than by their (often empty) name.
constexpr std::array<std::string_view, 8> kTitledByKind{"enrollment",
                                                        "dep",
                                                        "status",
                                                        "escrow",
                                                        "deviceLock",
                                                        "eraseDevice",
                                                        "haspersonalrecoverykey",
                                                        "hasinstitutionalrecoverykey"};

constexpr std::array<std::string_view, 4> kGreenStates{"active", "allow", "trusted", "signed"};
constexpr std::array<std::string_view, 4> kAccentStates{"configured", "installed", "yes", "locked"};

// One symbol rule: rows of `category` (any when empty) whose kind or info (which of the
// two is named by `field`) equals `word` (any when empty). The first rule that applies wins.
enum class Field { kind, info };
struct SymbolRule {
  std::string_view category;
  Field field;
  std::string_view word;
  std::string_view symbol;
};

constexpr std::array<SymbolRule, 17> kSymbols{{
    {"privacy", Field::info, "ScreenCapture", "rectangle.on.rectangle"},
    {"privacy", Field::info, "SystemPolicyAllFiles", "internaldrive"},
    {"privacy", Field::info, "Accessibility", "accessibility"},
    {"privacy", Field::info, "ListenEvent", "keyboard"},
    {"privacy", Field::info, "Camera", "camera"},
    {"privacy", Field::info, "Microphone", "mic"},
    {"privacy", Field::info, "AppleEvents", "gearshape.2"},
    {"privacy", Field::kind, "", "hand.raised"},
    {"certificates", Field::kind, "", "checkmark.seal"},
    {"agents", Field::kind, "", "terminal"},
    {"disk", Field::kind, "status", "internaldrive"},
    {"disk", Field::kind, "", "lock.shield"},
    {"preferences", Field::kind, "", "slider.horizontal.3"},
    {"extensions", Field::kind, "network", "network"},
    {"extensions", Field::kind, "", "puzzlepiece.extension"},
    {"", Field::kind, "mdm", "building.2"},
    {"", Field::kind, "", "doc.text"},
}};

// The first of `candidates` that is present and not empty, else empty.
QString firstPresent(std::initializer_list<std::optional<std::string>> candidates) {
  for (const std::optional<std::string>& candidate : candidates) {
    if (candidate && !candidate->empty()) return toQString(*candidate);
  }
  return {};
}

}  // namespace

namespace card {

QString kindText(const Finding& row, const PanelText& text) {
  if (row.category == "privacy") {
    if (const std::optional<std::string> service = row.service()) return text.text(*service);
    if (!row.info.empty()) return toQString(row.info);
    return text.sourceLabel(row.kind);
  }
  if (row.category == "extensions" && row.kind == "network") {
    return text.sourceLabel(textkey::networkExtension);
  }
  return text.sourceLabel(row.kind);
}

QString title(const Finding& row, const PanelText& text) {
  if (isIn(row.kind, kTitledByKind) || row.category == "privacy" || row.name.empty()) {
    return kindText(row, text);
  }
  return toQString(row.name);
}

QString subtitle(const Finding& row, const PanelText& text) {
  if (row.category == "privacy") return toQString(row.name);
  if (row.kind == "enrollment") return firstPresent({row.serverHost, row.organization, row.vendor});
  if (row.kind == "mdm") return firstPresent({row.organization, row.serverHost, row.vendor});
  if (row.kind == "status") return text.text(textkey::disk);
  const QString shownTitle = title(row, text);
  const QString kind = kindText(row, text);
  QStringList parts;
  for (const QString& part :
       {shownTitle == kind ? toQString(row.name) : kind, toQString(row.vendor)}) {
    if (!part.isEmpty() && part != shownTitle) parts.append(part);
  }
  return parts.join(QStringLiteral(" · "));
}

QString stateLabel(const Finding& row, const PanelText& text) {
  return row.kind == "status" ? text.valueLabel(row.state) : text.sourceLabel(row.state);
}

StatusTone statusColor(const Finding& row) {
  if (row.state == "unknown") return StatusTone::secondary;
  if (row.kind == "status") return row.state == "yes" ? StatusTone::green : StatusTone::orange;
  if (row.risk >= 2) return StatusTone::orange;
  if (isIn(row.state, kGreenStates)) return StatusTone::green;
  if (isIn(row.state, kAccentStates)) return StatusTone::accent;
  return StatusTone::secondary;
}

QString symbolName(const Finding& row) {
  for (const SymbolRule& rule : kSymbols) {
    if (!rule.category.empty() && rule.category != row.category) continue;
    if (rule.word.empty()) return toQString(rule.symbol);
    const std::string_view value =
        rule.field == Field::kind ? std::string_view(row.kind) : std::string_view(row.info);
    if (value == rule.word) return toQString(rule.symbol);
  }
  return QStringLiteral("doc.text");
}

}  // namespace card

QColor toneColor(StatusTone tone, const QPalette& palette) {
  switch (tone) {
    case StatusTone::secondary:
      return UITheme::foreground(palette, UITheme::Foreground::secondary);
    case StatusTone::green:
      return UITheme::green(palette);
    case StatusTone::orange:
      return UITheme::orange(palette);
    case StatusTone::accent:
      return UITheme::accent(palette);
  }
  return UITheme::foreground(palette, UITheme::Foreground::secondary);
}

InspectionCardContent InspectionCardContent::of(const Finding& row, const PanelText& text) {
  return {card::symbolName(row), card::title(row, text), card::subtitle(row, text),
          card::stateLabel(row, text), card::statusColor(row)};
}

namespace {

QString joinShown(std::initializer_list<QString> parts) {
  QStringList shown;
  for (const QString& part : parts) {
    if (!part.isEmpty()) shown.append(part);
  }
  return shown.join(QStringLiteral(" \u00B7 "));
}

}  // namespace

QString InspectionCardContent::description() const { return joinShown({subtitle, stateLabel}); }

QString InspectionCardContent::spokenText() const {
  return joinShown({title, subtitle, stateLabel});
}

}  // namespace zorvan::panel
