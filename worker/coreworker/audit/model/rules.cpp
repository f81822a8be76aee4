#include "worker/coreworker/audit/model/rules.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "worker/coreworker/audit/model/builtin_rules.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {
namespace {

using nlohmann::json;

constexpr std::size_t kTeamLength = 10;
constexpr std::size_t kTeamAppsShown = 3;

bool sameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

// The field of `object` named `name` in any letter case; nullptr when absent. False when two keys
// name it, as it would be unclear which one was meant.
bool field(const json& object, std::string_view name, const json*& out) {
  out = nullptr;
  for (const auto& [key, value] : object.items()) {
    if (!sameKey(key, name)) continue;
    if (out != nullptr) return false;
    out = &value;
  }
  return true;
}

// A list field: absent or null reads as empty, anything but an array of strings is the wrong shape.
bool stringList(const json* value, std::vector<std::string>& out) {
  out.clear();
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_array()) return false;
  for (const json& item : *value) {
    if (!item.is_string()) return false;
    out.push_back(item.get<std::string>());
  }
  return true;
}

bool listField(const json& object, std::string_view name, std::vector<std::string>& out) {
  const json* value = nullptr;
  return field(object, name, value) && stringList(value, out);
}

std::optional<json> parseJson(std::string_view text) {
  // The reader takes a NUL byte for the end of the input; a file with one is not plain JSON.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  json value = json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool loadVendors(const json& value, std::vector<VendorRule>& out) {
  if (!value.is_array()) return false;
  for (const json& item : value) {
    if (!item.is_object()) return false;
    VendorRule rule;
    const json* name = nullptr;
    if (!field(item, "name", name) || name == nullptr || !name->is_string()) return false;
    rule.name = name->get<std::string>();
    if (!listField(item, "ids", rule.ids) || !listField(item, "agents", rule.agents) ||
        !listField(item, "paths", rule.paths) || !listField(item, "teams", rule.teams)) {
      return false;
    }
    out.push_back(std::move(rule));
  }
  return true;
}

bool loadPolicy(const json& value, ClassificationRules& out) {
  if (!value.is_object()) return false;
  const json* permissions = nullptr;
  if (!field(value, "permissions", permissions)) return false;
  if (permissions != nullptr && !permissions->is_null()) {
    if (!permissions->is_object()) return false;
    for (const auto& [key, weight] : permissions->items()) {
      if (!weight.is_number_integer()) return false;
      const auto w = weight.get<std::int64_t>();
      if (w < INT_MIN || w > INT_MAX) return false;
      out.permissions[key] = static_cast<int>(w);
    }
  }
  const json* payloads = nullptr;
  if (!field(value, "payloads", payloads)) return false;
  if (payloads != nullptr && !payloads->is_null()) {
    if (!payloads->is_object()) return false;
    for (const auto& [key, word] : payloads->items()) {
      if (!word.is_string()) return false;
      out.payloads[key] = word.get<std::string>();
    }
  }
  return listField(value, "browsers", out.browsers) && listField(value, "ai", out.ai) &&
         listField(value, "gateways", out.gateways) &&
         listField(value, "gatewayCertificates", out.gatewayCertificates);
}

bool loadSignedApps(const json& value, SignedApps& out) {
  if (!value.is_object()) return false;
  for (const auto& [team, names] : value.items()) {
    std::vector<std::string> list;
    if (names.is_null() || !stringList(&names, list)) return false;
    out[team] = std::move(list);
  }
  return true;
}

}  // namespace

std::optional<Rules> loadRules(std::string_view vendorsJson, std::string_view policiesJson,
                               std::string_view signedAppsJson) {
  const auto vendors = parseJson(vendorsJson);
  const auto policies = parseJson(policiesJson);
  const auto signedApps = parseJson(signedAppsJson);
  if (!vendors || !policies || !signedApps) return std::nullopt;
  Rules rules;
  if (!loadVendors(*vendors, rules.vendors) || !loadPolicy(*policies, rules.policy) ||
      !loadSignedApps(*signedApps, rules.signedApps)) {
    return std::nullopt;
  }
  return rules;
}

std::optional<Rules> builtInRules() {
  const auto vendors = builtInRuleFile("rules/vendors.json");
  const auto policies = builtInRuleFile("rules/policies.json");
  const auto signedApps = builtInRuleFile("rules/signed-apps.json");
  if (!vendors || !policies || !signedApps) return std::nullopt;
  return loadRules(*vendors, *policies, *signedApps);
}

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

bool matches(std::string_view identifier, const std::vector<std::string>& prefixes) {
  // ASCII folding only: a bundle identifier is ASCII, and full Unicode folding would let
  // look-alike letters (the Kelvin sign folds to "k") pass for a vendor's prefix. The identifier
  // is folded as it is compared, with no lower-cased copy of it for every row.
  for (const std::string& prefix : prefixes) {
    if (identifier.size() < prefix.size() ||
        (identifier.size() > prefix.size() && identifier[prefix.size()] != '.')) {
      continue;
    }
    if (std::equal(prefix.begin(), prefix.end(), identifier.begin(),
                   [](char p, char c) { return p == lowerAscii(c); })) {
      return true;
    }
  }
  return false;
}

std::string Rules::vendor(std::string_view identifier, std::string_view team) const {
  if (!team.empty()) {
    for (const VendorRule& rule : vendors) {
      for (const std::string& t : rule.teams) {
        if (t == team) return rule.name;
      }
    }
  }
  for (const VendorRule& rule : vendors) {
    if (matches(identifier, rule.ids)) return rule.name;
  }
  return {};
}

void Rules::annotateTeam(Probe& probe, std::string_view team) const {
  if (team.size() != kTeamLength || probe.rows.empty()) return;
  const auto found = signedApps.find(std::string(team));
  if (found == signedApps.end() || found->second.empty()) {
    probe.count("team_catalog_missing");
    return;
  }
  probe.count("team_catalog_match");
  const auto& names = found->second;
  const auto shown = std::min(names.size(), kTeamAppsShown);
  probe.rows.back().teamApps.assign(names.begin(),
                                    names.begin() + static_cast<std::ptrdiff_t>(shown));
}

}  // namespace zorvan::worker
