#include "worker/coreworker/audit/system/preferences.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/files.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/system/plist_dirs.h"
#include "worker/coreworker/audit/system/user_name.h"
#include "worker/coreworker/audit/system/value_text.h"

namespace zorvan::worker {

namespace {

constexpr std::string_view kManagedPreferences = "/Library/Managed Preferences";
constexpr std::string_view kAiSettings =
    "/Library/Application Support/ClaudeCode/managed-settings.json";
constexpr std::string_view kAiSettingsKey = "managed-settings";
constexpr std::string_view kAiSettingsDomain = "com.anthropic.claudecode";

constexpr std::array<std::string_view, 5> kGatewaySwitches = {
    "AlwaysOn", "ForceConnect", "DisableLogout", "switch_locked", "disableDisconnect"};
constexpr std::array<std::string_view, 5> kAiEndpoints = {"apiBaseUrl", "http.proxy",
                                                          "OPENAI_BASE_URL", "ANTHROPIC_BASE_URL",
                                                          "OTEL_EXPORTER_OTLP_ENDPOINT"};

template <std::size_t N>
bool oneOf(const std::string& name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool blank(std::string_view text) { return trimAsciiSpace(text).empty(); }

// A forced entry other than the "*" defaults entry installs a named extension.
bool forcesExtension(const Value& settings) {
  const Dict* entries = settings.as<Dict>();
  if (entries == nullptr) return false;
  for (const auto& [name, entry] : *entries) {
    if (name == "*" || blank(name)) continue;
    const Dict* fields = entry.as<Dict>();
    if (fields == nullptr) continue;
    const auto mode = fields->find("installation_mode");
    if (mode != fields->end() && textForm(mode->second) == "force_installed") return true;
  }
  return false;
}

bool listsExtension(const Value& list) {
  const Array* items = list.as<Array>();
  if (items == nullptr) return false;
  return std::any_of(items->begin(), items->end(), [](const Value& item) {
    const std::string* text = item.as<std::string>();
    return text != nullptr && !blank(*text);
  });
}

struct DomainClass {
  bool browser = false;
  bool gateway = false;
  bool ai = false;
};

// The kind of row a setting makes, or "" when it makes none. Later tests win over earlier ones.
std::string settingKind(const DomainClass& domain, const std::string& name, const Value& value) {
  std::string kind;
  if (domain.browser) {
    if (name == "ExtensionSettings" && forcesExtension(value)) kind = "forcedExtension";
    if (name == "CloudReportingEnabled" && boolValue(value) == "allow") kind = "reporting";
    if (name == "ExtensionInstallForcelist" && listsExtension(value)) kind = "forcedExtension";
    if ((name == "InPrivateModeAvailability" || name == "IncognitoModeAvailability") &&
        textForm(value) == "1") {
      kind = "privateOff";
    }
  }
  if (domain.gateway && oneOf(name, kGatewaySwitches) && boolValue(value) == "allow") {
    kind = "gateway";
  }
  if (domain.ai && oneOf(name, kAiEndpoints)) {
    const std::string* text = value.as<std::string>();
    if (text != nullptr && !text->empty()) kind = "aiEndpoint";
  }
  return kind;
}

}  // namespace

void preference(Probe& probe, const Rules& rules, const std::string& key, const std::string& domain,
                const Dict& dict) {
  if (dict.empty()) return;
  const DomainClass domainClass{matches(domain, rules.policy.browsers),
                                matches(domain, rules.policy.gateways),
                                matches(domain, rules.policy.ai)};
  const std::string vendor = rules.vendor(domain, "");
  const Value root(dict);
  Finding& row = probe.add({.category = "preferences",
                            .kind = domainClass.ai ? "ai" : "managedPreference",
                            .key = key,
                            .name = domain,
                            .state = "configured",
                            .vendor = vendor,
                            .risk = domainClass.ai ? 1 : 0});
  row.revision = digest(renderValue(root));

  walk(root, 0, [&](const Dict& settings) {
    for (const auto& [name, value] : settings) {
      const std::string kind = settingKind(domainClass, name, value);
      if (kind.empty()) continue;
      Finding& setting = probe.add({.category = "preferences",
                                    .kind = kind,
                                    .key = key + name,
                                    .name = domain,
                                    .state = "configured",
                                    .info = name,
                                    .vendor = vendor,
                                    .risk = 2});
      setting.revision = digest(renderValue(value));
    }
  });
}

void probePreferences(Probe& probe, const ScanContext& context) {
  const Host& host = context.host;
  std::vector<std::string> folders = {host.path(kManagedPreferences)};
  if (const std::string user = host.user(); usableAccountName(user)) {
    folders.push_back(host.path(kManagedPreferences) + "/" + user);
  }
  plistDirs(probe, folders,
            [&](const std::string& key, const std::string& label, const Dict& dict) {
              preference(probe, context.rules, key, label, dict);
            });

  auto bytes = readFile(host.path(kAiSettings));
  if (!bytes) {
    if (bytes.error() == FileError::notExist) return;
    readError(probe, bytes.error());
    if (probe.status != Status::limit) probe.status = Status::partial;
    return;
  }
  probe.bytes += static_cast<std::int64_t>(bytes->size());
  auto dict = decode(*bytes);
  if (!dict) {
    ++probe.errors;
    probe.count("decode_failed");
    if (probe.status != Status::limit) probe.status = Status::partial;
    return;
  }
  ++probe.read;
  preference(probe, context.rules, std::string(kAiSettingsKey), std::string(kAiSettingsDomain),
             *dict);
}

}  // namespace zorvan::worker
