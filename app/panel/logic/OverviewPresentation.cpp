#include "app/panel/logic/OverviewPresentation.h"

#include <algorithm>
#include <array>

#include "app/panel/logic/UITheme.h"

namespace zorvan::panel {

namespace {

QString placeholder() { return QString(QChar(kPlaceholder)); }

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

std::string_view view(const std::string& text) { return text; }

QString countText(const std::optional<std::int64_t>& count) {
  return count ? QString::number(*count) : placeholder();
}

struct TileFacts {
  const char16_t* id;
  std::optional<std::int64_t> (*value)(const auditcore::ManagementOverview&);
  const char* labelKey;
  const char* toolTipKey;
};

const std::array<TileFacts, 3> kTiles = {{
    {u"profiles", [](const auditcore::ManagementOverview& s) { return s.profiles(); }, "profiles",
     "profiles"},
    {u"privacy", [](const auditcore::ManagementOverview& s) { return s.permissions(); },
     "metricAccess", "managedAccess"},
    {u"agents", [](const auditcore::ManagementOverview& s) { return s.agents(); }, "metricAgents",
     "agents"},
}};

IdentityRow identityRow(const char* key, const std::optional<std::string>& value,
                        const PanelText& text) {
  IdentityRow row;
  row.objectName = QStringLiteral("overview-") + QLatin1String(key);
  row.label = text.text(key);
  row.present = value.has_value();
  row.value = value ? fromStd(*value) : text.text("notVisible");
  return row;
}

}  // namespace

bool awaitingFirstResult(const auditcore::Snapshot& snapshot, bool failure) {
  return !snapshot.updated().has_value() && !failure;
}

EnrollmentPresentation enrollmentPresentation(const std::string& enrolled, bool awaiting) {
  EnrollmentPresentation shown;
  if (awaiting) {
    shown.titleKey = QStringLiteral("scanning");
  } else if (enrolled == "yes") {
    shown = {QStringLiteral("building.2.fill"),
             OverviewTone::accent,
             QStringLiteral("managedTitle"),
             {}};
  } else if (enrolled == "no") {
    shown = {QStringLiteral("checkmark.shield.fill"),
             OverviewTone::green,
             QStringLiteral("personalTitle"),
             {}};
  } else {
    shown = {QStringLiteral("questionmark.circle.fill"),
             OverviewTone::orange,
             QStringLiteral("unknownTitle"),
             {}};
  }
  if (enrolled == "yes") {
    shown.body = EnrollmentBody::identity;
  } else if (awaiting) {
    shown.body = EnrollmentBody::none;
  } else if (enrolled == "no") {
    shown.body = EnrollmentBody::personal;
  } else {
    shown.body = EnrollmentBody::unknown;
  }
  return shown;
}

std::vector<IdentityRow> identityRows(const auditcore::ManagementOverview& summary,
                                      EnrollmentBody body, const PanelText& text) {
  // The automated-enrollment value is a key of the audit table, shown as its text.
  IdentityRow automated = identityRow("dep", summary.automated(), text);
  automated.value = text.text(view(summary.automated()));
  if (body == EnrollmentBody::personal) return {automated};
  if (body != EnrollmentBody::identity) return {};
  return {identityRow("organization", summary.organization(), text),
          identityRow("managementPlatform", summary.platform(), text),
          identityRow("managementHost", summary.serverHost(), text), automated};
}

std::vector<MetricTile> metricTiles(const auditcore::ManagementOverview& summary,
                                    const QStringList& enabled, const PanelText& text) {
  std::vector<MetricTile> tiles;
  for (const TileFacts& facts : kTiles) {
    const QString id = QString::fromUtf16(facts.id);
    if (!enabled.contains(id)) continue;
    const std::optional<std::int64_t> value = facts.value(summary);
    MetricTile tile;
    tile.id = id;
    tile.objectName = QStringLiteral("overview-count-") + id;
    tile.number = countText(value);
    tile.label = text.text(facts.labelKey);
    tile.toolTip = text.text(value ? facts.toolTipKey : "partial");
    if (!value) {
      tile.tone = OverviewTone::secondary;
    } else if (id == u"privacy" && *value >= 1) {
      tile.tone = OverviewTone::orange;
    }
    tiles.push_back(tile);
  }
  return tiles;
}

std::optional<SecurityCard> securityCard(const auditcore::ManagementOverview& summary,
                                         const QStringList& enabled, bool awaiting,
                                         const PanelText& text) {
  const bool disk = enabled.contains(u"disk");
  const bool certificates = enabled.contains(u"certificates");
  const bool extensions = enabled.contains(u"extensions");
  if (!disk && !certificates && !extensions) return std::nullopt;
  SecurityCard card;
  card.seeAll = disk || certificates;
  if (disk) {
    SecurityRow fileVault{QStringLiteral("overview-state-FileVault"),
                          QStringLiteral("internaldrive"),
                          QStringLiteral("FileVault"),
                          awaiting ? placeholder() : text.valueLabel(view(summary.disk())),
                          OverviewTone::secondary,
                          summary.disk() == "yes",
                          QStringLiteral("disk")};
    if (summary.disk() == "yes") fileVault.tone = OverviewTone::primary;
    if (summary.disk() == "no") fileVault.tone = OverviewTone::orange;
    card.rows.push_back(fileVault);
    card.rows.push_back(
        {QStringLiteral("overview-state-escrow"), QStringLiteral("key"), text.text("escrow"),
         awaiting ? placeholder() : text.text(view(summary.escrow())),
         summary.escrow() == "configured" ? OverviewTone::orange : OverviewTone::secondary, false,
         QStringLiteral("disk")});
  }
  if (certificates) {
    card.rows.push_back({QStringLiteral("overview-state-customRoots"),
                         QStringLiteral("checkmark.seal"), text.text("customRoots"),
                         countText(summary.rootCertificates()), OverviewTone::secondary, false,
                         QStringLiteral("certificates")});
  }
  if (extensions) {
    card.rows.push_back({QStringLiteral("overview-state-activeExtensions"),
                         QStringLiteral("puzzlepiece.extension"), text.text("activeExtensions"),
                         countText(summary.extensionCount()), OverviewTone::secondary, false,
                         QStringLiteral("extensions")});
  }
  return card;
}

QColor overviewColor(OverviewTone tone, const QPalette& palette) {
  switch (tone) {
    case OverviewTone::primary:
      return palette.color(QPalette::WindowText);
    case OverviewTone::secondary:
      return UITheme::foreground(palette, UITheme::Foreground::secondary);
    case OverviewTone::accent:
      return UITheme::accent(palette);
    case OverviewTone::green:
      return UITheme::green(palette);
    case OverviewTone::orange:
      return UITheme::orange(palette);
  }
  return palette.color(QPalette::WindowText);
}

OverviewContent OverviewContent::of(const auditcore::Snapshot& snapshot, bool failure,
                                    const QStringList& enabled, const PanelText& text) {
  const auditcore::ManagementOverview summary(snapshot);
  const bool awaiting = awaitingFirstResult(snapshot, failure);
  OverviewContent content;
  content.enrollment = enrollmentPresentation(summary.enrolled(), awaiting);
  content.identity = identityRows(summary, content.enrollment.body, text);
  content.tiles = metricTiles(summary, enabled, text);
  content.security = securityCard(summary, enabled, awaiting, text);
  return content;
}

bool sameOverviewShape(const OverviewContent& a, const OverviewContent& b) {
  const auto sameNames = [](const auto& left, const auto& right, auto name) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [&](const auto& x, const auto& y) { return name(x) == name(y); });
  };
  const auto objectName = [](const auto& item) { return item.objectName; };
  if (a.enrollment.body != b.enrollment.body ||
      a.enrollment.icon.has_value() != b.enrollment.icon.has_value() ||
      !sameNames(a.identity, b.identity, objectName) || !sameNames(a.tiles, b.tiles, objectName) ||
      a.security.has_value() != b.security.has_value()) {
    return false;
  }
  return !a.security || (a.security->seeAll == b.security->seeAll &&
                         sameNames(a.security->rows, b.security->rows, objectName));
}

}  // namespace zorvan::panel
