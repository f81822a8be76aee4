#include "auditcore/FindingGuidance.h"

#include "contracts/Product.h"

namespace zorvan::auditcore {

namespace {

contracts::WebAddress guideAddress(const contracts::WebAddress& website,
                                   contracts::AppLanguage language, std::string_view section) {
  return website.appendingPathComponent(language.websiteLocale(), true)
      .appendingPathComponent("guides", true)
      .appendingPathComponent(section, true);
}

}  // namespace

FindingGuidance::Topic FindingGuidance::topic(const Finding& row) {
  const std::string_view category = row.category;
  const std::string_view kind = row.kind;
  if (category == "privacy") {
    const std::optional<std::string> service = row.service();
    const std::string_view name = service ? std::string_view(*service) : std::string_view();
    if (name == "SystemPolicyAllFiles") return {"fullDiskMeaning", "privacy"};
    if (name == "ScreenCapture") return {"screenMeaning", "privacy"};
    if (name == "Accessibility") return {"accessMeaning", "privacy"};
    if (name == "ListenEvent") return {"inputMeaning", "privacy"};
    if (name == "AppleEvents") return {"automationMeaning", "privacy"};
    return {"privacyHint", "privacy"};
  }
  if (category == "profiles") {
    if (kind == "enrollment" || kind == "dep" || kind == "mdm")
      return {"profileHint", "enrollment"};
    if (kind == "ddm" && row.state != "configured") return {"ddmHint", "profiles"};
    return {"payloadMeaning", "profiles"};
  }
  if (category == "certificates") return {"certificateHint", "certificates"};
  if (category == "extensions") {
    if (kind == "launchAgent" || kind == "launchDaemon" || kind == "background") {
      return {"launchMeaning", "extensions"};
    }
    return {"networkHint", "extensions"};
  }
  if (category == "disk") return {"diskHint", "disk"};
  if (category == "agents") return {"activityHint", "agents"};
  if (category == "preferences") return {"preferenceMeaning", "preferences"};
  return {"notice", "diagnostics"};
}

FindingGuidance::FindingGuidance(const Finding& row, contracts::AppLanguage language)
    : FindingGuidance(row, language, contracts::AuditStrings::values(),
                      contracts::Product::website()) {}

FindingGuidance::FindingGuidance(const Finding& row, contracts::AppLanguage language,
                                 const contracts::AuditTable& table,
                                 const contracts::WebAddress& website)
    : m_guide(guideAddress(website, language, topic(row).section)) {
  const Topic chosen = topic(row);
  m_meaning = contracts::AuditStrings::text(table, chosen.key, language);
  if (!Finding::isValid(row)) return;
  const std::optional<std::string> service = row.service();
  std::string prompt;
  prompt += "Write in " + std::string(language.endonym()) + " (" +
            std::string(language.rawValue()) + ").\n";
  prompt += "macOS check category = " + row.category + "\n";
  prompt += "type = " + row.kind + "\n";
  prompt += "service = " + (service ? *service : std::string("unspecified")) + "\n";
  prompt += "status = " + row.state + "\n";
  prompt += "Reference = " + m_meaning;
  m_prompt = std::move(prompt);
}

}  // namespace zorvan::auditcore
