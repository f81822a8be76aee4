#include "worker/coreworker/audit/profiles/payloads.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "base/Sha256.h"
#include "worker/coreworker/audit/management/identity.h"
#include "worker/coreworker/audit/model/answer_json.h"
#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/profiles/privacy_services.h"

namespace zorvan::worker {
namespace {

using nlohmann::json;

constexpr int kMaxDepth = 32;
constexpr std::int64_t kDeviceLockBit = 4;
constexpr std::int64_t kEraseDeviceBit = 8;

void appendCanonical(std::string& out, const Value& value);

void appendCanonical(std::string& out, const Dict& dict) {
  out += '{';
  bool first = true;
  for (const auto& [key, item] : dict) {
    if (!first) out += ',';
    first = false;
    appendPlainJsonString(out, key);
    out += ':';
    appendCanonical(out, item);
  }
  out += '}';
}

// Written straight into one string: building a nlohmann::json copy of the tree first cost more
// than reading the tree had. Numbers with a fraction still go through nlohmann's own printer,
// whose shortest form is the one the digests have always been taken of.
void appendCanonical(std::string& out, const Value& value) {
  struct Visitor {
    std::string& out;
    void operator()(std::monostate) const { out += "null"; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(std::int64_t i) const { appendJsonInteger(out, i); }
    void operator()(double d) const { out += json(d).dump(); }
    void operator()(const std::string& s) const { appendPlainJsonString(out, s); }
    void operator()(const Data& d) const {
      out += '"';
      out += base::hexEncode(d.bytes);
      out += '"';
    }
    void operator()(const Date& d) const { (*this)(d.seconds); }
    void operator()(const Array& a) const {
      out += '[';
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i > 0) out += ',';
        appendCanonical(out, a[i]);
      }
      out += ']';
    }
    void operator()(const Dict& d) const { appendCanonical(out, d); }
  };
  std::visit(Visitor{out}, value.storage());
}

const Value& field(const Dict& dict, const std::string& key) {
  static const Value kMissing;
  auto it = dict.find(key);
  return it == dict.end() ? kMissing : it->second;
}

// The organisation and profile key trimmed of blanks and the separator on both ends, so that a
// missing half leaves no dangling " · ".
std::string profileInfo(const std::string& organization, const std::string& key) {
  static constexpr std::string_view kDot = "\u00b7";
  std::string_view text;
  const std::string joined = organization + " " + std::string(kDot) + " " + key;
  text = joined;
  while (true) {
    const std::string_view before = text;
    text = trimAsciiSpace(text);
    if (text.starts_with(kDot)) text.remove_prefix(kDot.size());
    if (text.ends_with(kDot)) text.remove_suffix(kDot.size());
    if (text == before) break;
  }
  return std::string(text);
}

std::int64_t accessRights(const Value& value) {
  const std::string text = textForm(value);
  std::int64_t rights = -1;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, rights);
  if (ec != std::errc() || ptr != end || text.empty() || rights < 0) return -1;
  return rights;
}

struct ProfileContext {
  std::string name;
  std::string vendor;
  std::string organization;
  std::string key;
};

class ProfileVisit {
 public:
  ProfileVisit(Probe& probe, const Rules& rules) : m_probe(probe), m_rules(rules) {}

  void visit(const Value& value, int depth, const ProfileContext& context) {
    if (depth > kMaxDepth || value.isNull()) return;
    ++depth;
    if (const Array* list = value.as<Array>()) {
      for (const Value& item : *list) visit(item, depth, context);
      return;
    }
    if (const Dict* dict = value.as<Dict>()) visitDict(*dict, depth, context);
  }

  // `depth` counts the levels down to and including this dictionary.
  void visitDict(const Dict& dict, int depth, const ProfileContext& context) {
    const std::string type = str(dict, {"PayloadType"});
    if (!type.empty() && type != "Configuration") {
      payload(dict, context);
      return;
    }
    const ProfileContext inner = possibleProfile(dict, context);
    if (auto items = dict.find("ProfileItems"); items != dict.end()) {
      visit(items->second, depth, inner);
    } else if (type == "Configuration") {
      visit(field(dict, "PayloadContent"), depth, inner);
    } else {
      for (const auto& [key, child] : dict) visit(child, depth, inner);
    }
  }

  int profiles() const { return m_profiles; }

 private:
  ProfileContext possibleProfile(const Dict& profile, const ProfileContext& context) {
    const bool isProfile = profile.contains("ProfileItems") ||
                           !str(profile, {"ProfileUUID", "ProfileIdentifier"}).empty() ||
                           str(profile, {"PayloadType"}) == "Configuration";
    if (!isProfile) return context;
    ++m_profiles;
    m_probe.count("profile_count");

    const std::string source = asciiLower(str(profile, {"ProfileInstallSource", "ProfileSource"}));
    const std::string byMdm = boolValue(field(profile, "ProfileWasInstalledByMDM"));
    if (source.find("mdm") != std::string::npos || byMdm == "allow") {
      m_probe.count("profile_managed");
    } else if (source == "manual" || source == "local" || byMdm == "deny") {
      m_probe.count("profile_local");
    }

    ProfileContext out;
    out.key =
        str(profile, {"ProfileUUID", "PayloadUUID", "ProfileIdentifier", "PayloadIdentifier"});
    out.name = str(profile, {"ProfileDisplayName", "PayloadDisplayName", "ProfileIdentifier",
                             "PayloadIdentifier"});
    out.organization = str(profile, {"ProfileOrganization", "PayloadOrganization"});
    out.vendor = m_rules.vendor(str(profile, {"ProfileIdentifier", "PayloadIdentifier"}), "");

    if (profile.contains("ProfileItems")) m_probe.count("profile_items_shape");
    if (str(profile, {"PayloadType"}) == "Configuration") m_probe.count("configuration_shape");

    bool locked = false;
    for (const char* key :
         {"ProfileRemovalDisallowed", "PayloadRemovalDisallowed", "ProfileIsRemovalDisallowed"}) {
      if (boolValue(field(profile, key)) == "allow") locked = true;
    }
    const std::string rowKey = out.key.empty() ? out.name : out.key;
    Finding& row = m_probe.add({.category = "profiles",
                                .kind = "profile",
                                .key = rowKey,
                                .name = out.name,
                                .state = locked ? "locked" : "installed",
                                .info = profileInfo(out.organization, rowKey),
                                .vendor = out.vendor,
                                .risk = 1});
    row.revision = digest(canonicalJson(profile));
    out.key = rowKey;
    return out;
  }

  void payload(const Dict& payload, const ProfileContext& context) {
    const std::string type = str(payload, {"PayloadType"});
    if (type.empty() || type == "Configuration") return;

    const std::string uuid = str(payload, {"PayloadUUID"});
    std::string key = str(payload, {"PayloadUUID", "PayloadIdentifier"});
    if (key.empty()) key = type + "|" + str(payload, {"PayloadDisplayName"});
    // Payloads without their own UUID are told apart by the profile that holds them.
    if (!context.key.empty() && uuid.empty()) key = context.key + std::string(1, '\0') + key;

    std::string vendor = m_rules.vendor(str(payload, {"PayloadIdentifier"}), "");
    if (vendor.empty()) vendor = context.vendor;
    m_probe.count("payload_count");
    const std::string name = str(payload, {"PayloadDisplayName", "PayloadIdentifier"});

    std::string kind = "payload";
    if (auto mapped = m_rules.policy.payloads.find(type); mapped != m_rules.policy.payloads.end()) {
      kind = mapped->second;
    } else {
      m_probe.count("payload_unmapped");
    }
    const bool disk = kind == "escrow" || kind == "diskPolicy";
    const std::string origin = clean(context.name);
    m_probe
        .add({.category = disk ? "disk" : "profiles",
              .kind = kind,
              .key = key + type,
              .name = name,
              .state = "configured",
              .info = type,
              .vendor = vendor,
              .risk = disk ? 2 : 1})
        .origin = origin;

    if (kind == "privacy") privacy(payload, key, origin.empty() ? clean(name) : origin);
    if (kind == "mdm") mdm(payload, key, vendor, context);
  }

  void privacy(const Dict& payload, const std::string& key, const std::string& origin) {
    const std::size_t before = m_probe.rows.size();
    if (parseServices(m_probe, m_rules, payload, key) == 0) {
      ++m_probe.errors;
      m_probe.count("pppc_unreadable");
    }
    for (std::size_t i = before; i < m_probe.rows.size(); ++i) m_probe.rows[i].origin = origin;
  }

  void mdm(const Dict& payload, const std::string& key, const std::string& vendor,
           const ProfileContext& context) {
    Finding& row = m_probe.rows.back();
    std::string organization = str(payload, {"PayloadOrganization", "OrganizationName"});
    if (organization.empty()) organization = context.organization;
    std::string server = str(payload, {"ServerURL"});
    const Dict* content = field(payload, "PayloadContent").as<Dict>();
    if (content != nullptr) {
      if (server.empty()) server = str(*content, {"ServerURL"});
      if (organization.empty()) {
        organization = str(*content, {"PayloadOrganization", "OrganizationName"});
      }
    }
    setIdentity(row, m_probe, organization, server);
    setIdentityRevision(row);

    std::int64_t rights = -1;
    if (auto it = payload.find("AccessRights"); it != payload.end()) {
      rights = accessRights(it->second);
    } else if (content != nullptr) {
      rights = accessRights(field(*content, "AccessRights"));
    }
    const std::string origin = clean(context.name);
    for (const auto& [word, bit] :
         {std::pair{"deviceLock", kDeviceLockBit}, std::pair{"eraseDevice", kEraseDeviceBit}}) {
      std::string state = "unknown";
      if (rights >= 0) state = (rights & bit) != 0 ? "configured" : "no";
      m_probe
          .add({.category = "disk",
                .kind = word,
                .key = key + word,
                .state = state,
                .vendor = vendor,
                .risk = state == "configured" ? 2 : 0})
          .origin = origin;
    }
  }

  Probe& m_probe;
  const Rules& m_rules;
  int m_profiles = 0;
};

}  // namespace

std::string canonicalJson(const Value& value) {
  std::string out;
  appendCanonical(out, value);
  return out;
}

std::string canonicalJson(const Dict& dict) {
  std::string out;
  appendCanonical(out, dict);
  return out;
}

void parseProfileRoot(Probe& probe, const Rules& rules, const Dict& inventory) {
  bool content = false;
  for (const auto& [key, value] : inventory) {
    const Array* list = value.as<Array>();
    if (list == nullptr || !list->empty()) content = true;
    if (list == nullptr) continue;
    const std::string scope = asciiLower(key);
    if (scope == "_computerlevel") {
      probe.count("scope_device");
    } else if (scope == "_unverified") {
      probe.count("scope_unknown");
    } else if (scope != "profileitems" && scope != "payloadcontent") {
      probe.count("scope_user");
    }
  }

  const std::size_t rowsBefore = probe.rows.size();
  ProfileVisit visit(probe, rules);
  visit.visitDict(inventory, 1, ProfileContext{});  // as a tree whose root is `inventory`
  if (visit.profiles() == 0 && probe.rows.size() == rowsBefore && content) probe.invalid();
  probe.settlePartial();
}

}  // namespace zorvan::worker
