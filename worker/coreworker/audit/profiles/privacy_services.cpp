#include "worker/coreworker/audit/profiles/privacy_services.h"

#include <re2/re2.h>

#include <algorithm>
#include <set>

#include "protocol/Wire.h"
#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {
namespace {

constexpr std::string_view kServicePrefix = "kTCCService";
constexpr int kMaxDepth = 32;

bool isServiceWord(std::string_view text) {
  if (text.empty() || text.size() > 240) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '+' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool isNumberOrBool(const Value& value) {
  return value.is<bool>() || value.is<std::int64_t>() || value.is<double>();
}

// Services a payload may deny but whose "allow" only lets the user decide.
bool userConfirmed(std::string_view service) {
  return service == "ScreenCapture" || service == "ListenEvent" || service == "Camera" ||
         service == "Microphone";
}

std::string clientFromRequirement(std::string_view requirement) {
  static const RE2 kIdentifier(R"re(identifier\s+"([^"]+)")re");
  std::string client;
  if (RE2::PartialMatch(requirement, kIdentifier, &client)) return client;
  return "";
}

std::string teamFromRequirement(std::string_view requirement) {
  static const RE2 kTeam(R"re(subject\.OU\]\s*=\s*"?([A-Z0-9]{10}))re");
  std::string team;
  if (RE2::PartialMatch(requirement, kTeam, &team)) return team;
  return "";
}

std::string decisionOf(const Dict& rule) {
  for (const char* key : {"Authorization", "authorization", "Allowed", "allowed"}) {
    if (auto it = rule.find(key); it != rule.end()) return boolValue(it->second);
  }
  if (auto it = rule.find("auth_value"); it != rule.end()) {
    const std::string text = textForm(it->second);
    if (text == "0") return "deny";
    if (text == "2") return "allow";
    if (text == "3") return "limited";
  }
  return "unknown";
}

class ServicesWalk {
 public:
  ServicesWalk(Probe& probe, const Rules& rules, std::string_view origin)
      : m_probe(probe), m_rules(rules), m_origin(origin) {}

  void walk(const Value& value, const std::string& context, bool inServices, int depth) {
    if (depth > kMaxDepth || m_added > static_cast<int>(protocol::kMaxRows)) {
      m_probe.status = Status::limit;
      return;
    }
    if (value.isNull()) return;
    ++depth;
    if (const Array* list = value.as<Array>()) {
      for (const Value& item : *list) walk(item, context, inServices, depth);
      return;
    }
    if (const Dict* dict = value.as<Dict>()) walkDict(*dict, context, inServices, depth);
  }

  // The entries of a dictionary that was entered at `depth`.
  void walkDict(const Dict& dict, const std::string& context, bool inServices, int depth) {
    for (const auto& [key, child] : dict) {
      if (key == "Services" || key == "services" || key == "ServicesConfiguration") {
        m_probe.count("services_containers");
        walk(child, context, true, depth);
        continue;
      }
      if (key == "Overrides" || key == "MDMOverrides" || key == "ProfileItems" ||
          key == "PayloadContent") {
        walk(child, context, false, depth);
        continue;
      }
      const bool prefixed = key.size() > 10 && key.starts_with(kServicePrefix);
      const std::string service = prefixed ? key.substr(kServicePrefix.size()) : key;
      const bool wellFormed = isServiceWord(key);
      const bool dotted = key.find('.') != std::string::npos;
      if (!prefixed && !m_rules.policy.permissions.contains(service) &&
          (!inServices || !wellFormed || dotted)) {
        const bool client = key.starts_with('/') || (dotted && wellFormed);
        walk(child, client ? key : context, false, depth);
        continue;
      }
      serviceRules(child, context, service);
    }
  }

  int added() const { return m_added; }

 private:
  void serviceRules(const Value& value, const std::string& context, const std::string& service) {
    if (isNumberOrBool(value)) {
      if (!context.empty()) rule(Dict{{"Allowed", value}}, context, service);
      return;
    }
    if (const Dict* dict = value.as<Dict>()) {
      const bool namesClient = !str(*dict, {"Identifier", "Client", "client", "BundleIdentifier",
                                            "identifier", "CodeRequirement"})
                                    .empty();
      if (namesClient || !context.empty()) {
        rule(*dict, context, service);
        return;
      }
      for (const auto& [client, decision] : *dict) {
        if (isNumberOrBool(decision)) {
          rule(Dict{{"Allowed", decision}}, client, service);
        } else if (const Dict* one = decision.as<Dict>()) {
          rule(*one, client, service);
        } else if (const Array* many = decision.as<Array>()) {
          for (const Value& item : *many) {
            if (const Dict* each = item.as<Dict>()) rule(*each, client, service);
          }
        }
      }
      return;
    }
    if (const Array* list = value.as<Array>()) {
      for (const Value& item : *list) {
        if (const Dict* each = item.as<Dict>()) {
          rule(*each, context, service);
        } else {
          incomplete();
        }
      }
    }
  }

  void incomplete() {
    ++m_probe.errors;
    m_probe.count("pppc_incomplete");
  }

  void rule(const Dict& rule, const std::string& hint, const std::string& service) {
    // One container can hold far more clients than any record may show: stop reading there.
    if (m_added > static_cast<int>(protocol::kMaxRows)) {
      m_probe.status = Status::limit;
      return;
    }
    std::string client =
        str(rule, {"Identifier", "Client", "client", "BundleIdentifier", "identifier"});
    if (client.empty()) client = hint;
    const std::string requirement = str(rule, {"CodeRequirement", "code_requirement"});
    if (client.empty()) client = clientFromRequirement(requirement);
    if (client.empty() || !isServiceWord(service)) {
      incomplete();
      return;
    }

    std::string decision = decisionOf(rule);
    if (decision == "allow" && userConfirmed(service)) decision = "unconfirmed";
    const std::string team = teamFromRequirement(requirement);
    const std::string receiver = str(rule, {"AEReceiverIdentifier", "indirect_object_identifier"});

    const std::string subject = subjectKey(client, service, receiver);
    std::string rowKey = m_origin + "|" + subject;
    const std::string requirementDigest =
        digest(requirement + "|" + str(rule, {"AEReceiverCodeRequirement"}));
    const std::string fullKey = rowKey + "|" + decision + "|" + requirementDigest;
    if (!m_fullKeys.insert(fullKey).second) return;
    if (m_rowKeys.contains(rowKey)) {
      m_probe.count("pppc_overlapping");
      rowKey = fullKey;
    }
    m_rowKeys.insert(rowKey);

    int risk = 0;
    if (decision == "allow") {
      auto weight = m_rules.policy.permissions.find(service);
      risk = weight == m_rules.policy.permissions.end() ? 1 : std::max(weight->second, 1);
    }
    if (decision == "unknown") m_probe.count("pppc_unknown");

    std::string name = base(client);
    if (!receiver.empty() && receiver != "UNUSED") name += " \u2192 " + base(receiver);

    Finding& row = m_probe.add({.category = "privacy",
                                .kind = "permission",
                                .key = rowKey,
                                .name = name,
                                .state = decision,
                                .info = service,
                                .vendor = m_rules.vendor(client, team),
                                .risk = risk});
    row.revision = requirementDigest;
    row.subject = subject;
    m_probe.count("pppc_rules");
    ++m_added;
  }

  Probe& m_probe;
  const Rules& m_rules;
  std::string m_origin;
  std::set<std::string> m_fullKeys;
  std::set<std::string> m_rowKeys;
  int m_added = 0;
};

}  // namespace

std::string subjectKey(std::string_view client, std::string_view service,
                       std::string_view receiver) {
  std::string identity(client);
  identity.push_back('\0');
  identity += service;
  identity.push_back('\0');
  if (service == "AppleEvents" && receiver != "UNUSED") identity += receiver;
  return digest(identity);
}

std::string serviceName(std::string_view word) {
  if (word.starts_with(kServicePrefix)) word.remove_prefix(kServicePrefix.size());
  return std::string(word);
}

int parseServices(Probe& probe, const Rules& rules, const Dict& dict, std::string_view origin) {
  ServicesWalk walk(probe, rules, origin);
  walk.walkDict(dict, "", false, 1);
  return walk.added();
}

}  // namespace zorvan::worker
