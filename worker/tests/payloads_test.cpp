#include "worker/coreworker/audit/profiles/payloads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "base/Sha256.h"
#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/tests/fixture_reader.h"

namespace zorvan::worker {
namespace {

using Counters = std::map<std::string, std::int64_t>;

const Rules& rules() {
  static const Rules built = *builtInRules();
  return built;
}

Dict document(std::string_view bytes) {
  auto decoded = decode(bytes);
  if (!decoded) throw std::runtime_error("test document does not decode");
  return *decoded;
}

Probe parse(const Dict& inventory) {
  Probe probe;
  probe.source = "profiles";
  parseProfileRoot(probe, rules(), inventory);
  return probe;
}

std::string describe(const Finding& row) {
  return row.category + "|" + row.kind + "|" + row.name + "|" + row.state + "|" +
         std::to_string(row.risk) + "|" + row.vendor + "|" + row.origin;
}

std::vector<std::string> described(const Probe& probe) {
  std::vector<std::string> rows;
  for (const Finding& row : probe.rows) rows.push_back(describe(row));
  std::sort(rows.begin(), rows.end());
  return rows;
}

const Finding& rowOfKind(const Probe& probe, const std::string& kind) {
  for (const Finding& row : probe.rows) {
    if (row.kind == kind) return row;
  }
  throw std::runtime_error("no row of kind " + kind);
}

TEST(ProfilePayloads, ReadsThePublishedProfilesToolOutput) {
  const Probe probe =
      parse(document(sample("outputs/profiles-C-stdout-xml_osquery-extension-fixture.plist")));
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(described(probe), (std::vector<std::string>{
                                  "profiles|passcode|Passcode|configured|1||Password Policy",
                                  "profiles|payload|Firewall|configured|1||Firewall",
                                  "profiles|profile|Firewall|installed|1||",
                                  "profiles|profile|Password Policy|locked|1||",
                              }));
  const Finding& firewall = probe.rows.at(0).kind == "profile" ? probe.rows[0] : probe.rows[1];
  EXPECT_EQ(firewall.info, "Company \u00b7 597b4018-dbed-5b91-ad38-fd825711cd02");
  EXPECT_EQ(probe.counters, (Counters{{"payload_count", 2},
                                      {"payload_unmapped", 1},
                                      {"profile_count", 2},
                                      {"profile_items_shape", 2},
                                      {"scope_device", 1}}));
}

TEST(ProfilePayloads, ClassifiesPayloadsAndReadsTheManagementIdentity) {
  const Probe probe = parse(document(fixture("profiles/show-device-mdm-filevault-pppc.plist")));
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(
      described(probe),
      (std::vector<std::string>{
          "disk|deviceLock||configured|2|Jamf Pro|MDM Profile",
          "disk|diskPolicy|FileVault 2|configured|2||FileVault",
          "disk|eraseDevice||configured|2|Jamf Pro|MDM Profile",
          "disk|escrow|Recovery Key Escrow|configured|2||FileVault",
          "privacy|permission|com.crowdstrike.falcon.Agent|allow|3|CrowdStrike Falcon|Privacy",
          "profiles|mdm|MDM|configured|1|Jamf Pro|MDM Profile",
          "profiles|network|Office Wi-Fi|configured|1||Wi-Fi",
          "profiles|payload|Acme Settings|configured|1||FileVault",
          "profiles|privacy|Privacy Preferences|configured|1||Privacy",
          "profiles|profile|FileVault|installed|1||",
          "profiles|profile|MDM Profile|locked|1|Jamf Pro|",
          "profiles|profile|Privacy|installed|1||",
          "profiles|profile|Wi-Fi|installed|1||",
      }));
  const Finding& mdm = rowOfKind(probe, "mdm");
  EXPECT_EQ(mdm.serverHost, "acme.jamfcloud.com");
  EXPECT_EQ(mdm.organization, "Acme Corporation");
  EXPECT_EQ(mdm.revision, digest(std::string("Acme Corporation\0acme.jamfcloud.com", 35)));
  EXPECT_EQ(mdm.info, "com.apple.mdm");
  EXPECT_EQ(rowOfKind(probe, "privacy").info, "com.apple.TCC.configuration-profile-policy");
  EXPECT_EQ(probe.counters, (Counters{{"mdm_host_visible", 1},
                                      {"mdm_org_visible", 1},
                                      {"mdm_vendor_visible", 1},
                                      {"payload_count", 6},
                                      {"payload_unmapped", 1},
                                      {"pppc_rules", 1},
                                      {"profile_count", 4},
                                      {"profile_items_shape", 4},
                                      {"profile_local", 1},
                                      {"profile_managed", 1},
                                      {"scope_device", 1},
                                      {"scope_user", 1},
                                      {"services_containers", 1}}));
}

TEST(ProfilePayloads, ReadsDeviceLockAndEraseFromAccessRights) {
  struct Case {
    std::string name;
    Dict payload;
    std::string lock;
    std::string erase;
  };
  const Dict base{{"PayloadType", "com.apple.mdm"}, {"PayloadUUID", "U"}};
  const auto with = [&](const std::string& key, Value value) {
    Dict d = base;
    d[key] = std::move(value);
    return d;
  };
  const std::vector<Case> cases = {
      {"all rights", with("AccessRights", 8191), "configured", "configured"},
      {"inspection only", with("AccessRights", 3), "no", "no"},
      {"lock only", with("AccessRights", 4), "configured", "no"},
      {"rights as text", with("AccessRights", "12"), "configured", "configured"},
      {"rights as a real number", with("AccessRights", 8.0), "no", "configured"},
      {"under the payload content", with("PayloadContent", Dict{{"AccessRights", 8191}}),
       "configured", "configured"},
      {"no rights", base, "unknown", "unknown"},
      {"negative rights", with("AccessRights", -1), "unknown", "unknown"},
      {"unreadable rights", with("AccessRights", "all"), "unknown", "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Probe probe = parse(Dict{{"_computerlevel", Array{c.payload}}});
    const Finding& lock = rowOfKind(probe, "deviceLock");
    const Finding& erase = rowOfKind(probe, "eraseDevice");
    EXPECT_EQ(lock.state, c.lock);
    EXPECT_EQ(erase.state, c.erase);
    EXPECT_EQ(lock.risk, c.lock == "configured" ? 2 : 0);
    EXPECT_EQ(erase.risk, c.erase == "configured" ? 2 : 0);
    EXPECT_EQ(lock.category, "disk");
  }
}

TEST(ProfilePayloads, KeysPayloadsWithoutUuidByTheirProfile) {
  const auto profile = [](const std::string& uuid) {
    return Dict{{"ProfileUUID", uuid},
                {"ProfileItems", Array{Dict{{"PayloadType", "com.apple.applicationaccess"},
                                            {"PayloadIdentifier", "com.same.payload"}}}}};
  };
  const Probe probe = parse(Dict{{"_computerlevel", Array{profile("P1"), profile("P2")}}});
  std::vector<std::string> ids;
  for (const Finding& row : probe.rows) {
    if (row.kind == "restrictions") ids.push_back(row.id);
  }
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  std::string key = "profiles";
  key += '\0';
  key += "profiles";
  key += '\0';
  key += "restrictions";
  key += '\0';
  key += std::string("P1\0com.same.payload", 19) + "com.apple.applicationaccess";
  EXPECT_TRUE(ids[0] == digest(key) || ids[1] == digest(key));
}

TEST(ProfilePayloads, RevisionIsStableAndFollowsTheProfile) {
  const Dict a{{"ProfileUUID", "P1"}, {"ProfileDisplayName", "A"}, {"Z", Array{1, "two"}}};
  Dict b = a;
  b["ProfileDisplayName"] = "B";
  const std::string first = parse(Dict{{"x", Array{a}}}).rows.at(0).revision;
  EXPECT_EQ(first, parse(Dict{{"x", Array{a}}}).rows.at(0).revision);
  EXPECT_NE(first, parse(Dict{{"x", Array{b}}}).rows.at(0).revision);
  EXPECT_EQ(first, digest(canonicalJson(Value(a))));
  EXPECT_EQ(canonicalJson(Value(a)),
            R"({"ProfileDisplayName":"A","ProfileUUID":"P1","Z":[1,"two"]})");
  EXPECT_EQ(canonicalJson(Value(Dict{{"d", Data{"\x01\xff"}}, {"t", Date{86400}}})),
            R"({"d":"01ff","t":86400.0})");
}

// The form the revisions were first taken of: the tree converted to nlohmann::json and dumped.
nlohmann::json referenceJson(const Value& value) {
  struct Visitor {
    nlohmann::json operator()(std::monostate) const { return nullptr; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(std::int64_t i) const { return i; }
    nlohmann::json operator()(double d) const { return d; }
    nlohmann::json operator()(const std::string& s) const { return s; }
    nlohmann::json operator()(const Data& d) const { return base::hexEncode(d.bytes); }
    nlohmann::json operator()(const Date& d) const { return d.seconds; }
    nlohmann::json operator()(const Array& a) const {
      nlohmann::json out = nlohmann::json::array();
      for (const Value& item : a) out.push_back(referenceJson(item));
      return out;
    }
    nlohmann::json operator()(const Dict& d) const {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& [key, item] : d) out[key] = referenceJson(item);
      return out;
    }
  };
  return std::visit(Visitor{}, value.storage());
}

std::string referenceCanonical(const Value& value) {
  return referenceJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A random tree of every kind of value, its texts drawn from bytes that need escaping or are
// broken UTF-8 as often as from plain ones.
Value randomValue(std::mt19937& random, int depth) {
  static const std::vector<std::string> kPieces = {"a",
                                                   "Z",
                                                   " ",
                                                   "\"",
                                                   "\\",
                                                   "/",
                                                   "<",
                                                   ">",
                                                   "&",
                                                   std::string(1, '\0'),
                                                   "\x01",
                                                   "\x1f",
                                                   "\x7f",
                                                   "\n",
                                                   "\t",
                                                   "\b",
                                                   "\f",
                                                   "\r",
                                                   "\xc3\xa9",
                                                   "\xe2\x80\xa8",
                                                   "\xe2\x80\xa9",
                                                   "\xf0\x9f\x98\x80",
                                                   "\xff",
                                                   "\xc0\x80",
                                                   "\xe2\x82",
                                                   "\xed\xa0\x80",
                                                   "\xf4\x90\x80\x80",
                                                   "\x80",
                                                   "\xc3"};
  static const std::vector<double> kReals = {0.0,
                                             -0.0,
                                             0.1,
                                             1.0,
                                             -2.5,
                                             1e300,
                                             1e-300,
                                             5e-324,
                                             123456789012345678.0,
                                             1e15,
                                             1e16,
                                             1e-5,
                                             std::numeric_limits<double>::infinity(),
                                             std::numeric_limits<double>::quiet_NaN()};
  auto text = [&] {
    std::string out;
    const int pieces = static_cast<int>(random() % 6);
    for (int i = 0; i < pieces; ++i) out += kPieces[random() % kPieces.size()];
    return out;
  };
  const auto kind = depth > 3 ? random() % 7 : random() % 9;
  switch (kind) {
    case 0:
      return Value();
    case 1:
      return Value(random() % 2 == 0);
    case 2:
      return Value(static_cast<std::int64_t>(random()) - (std::int64_t{1} << 31));
    case 3:
      return Value(kReals[random() % kReals.size()]);
    case 4:
      return Value(text());
    case 5:
      return Value(Data{text()});
    case 6:
      return Value(Date{kReals[random() % kReals.size()]});
    case 7: {
      Array items;
      for (auto i = random() % 4; i > 0; --i) items.push_back(randomValue(random, depth + 1));
      return Value(std::move(items));
    }
    default: {
      Dict items;
      for (auto i = random() % 4; i > 0; --i) items[text()] = randomValue(random, depth + 1);
      return Value(std::move(items));
    }
  }
}

TEST(ProfilePayloads, CanonicalJsonIsTheFormTheRevisionsWereFirstTakenOf) {
  std::mt19937 random(28);
  for (int i = 0; i < 5000; ++i) {
    const Value value = randomValue(random, 0);
    ASSERT_EQ(canonicalJson(value), referenceCanonical(value)) << i;
  }
  // Whole inventories, a published one among them.
  for (const Dict& inventory :
       {document(sample("outputs/profiles-C-stdout-xml_osquery-extension-fixture.plist")),
        document(fixture("profiles/show-device-mdm-filevault-pppc.plist"))}) {
    ASSERT_FALSE(inventory.empty());
    EXPECT_EQ(canonicalJson(inventory), referenceCanonical(Value(inventory)));
  }
}

TEST(ProfilePayloads, JudgesTheShapeOfTheInventory) {
  struct Case {
    std::string name;
    Dict inventory;
    Status status;
  };
  Value deep = Dict{{"ProfileUUID", "too-deep"}};
  for (int i = 0; i < 40; ++i) deep = Array{deep};
  const std::vector<Case> cases = {
      {"empty", Dict{}, Status::ok},
      {"empty scopes", Dict{{"_computerlevel", Array{}}, {"bob", Array{}}}, Status::ok},
      {"a scope that is no list", Dict{{"_computerlevel", "junk"}}, Status::format},
      {"profiles of unknown shape", Dict{{"_computerlevel", Array{Dict{{"Foo", 1}}}}},
       Status::format},
      // Nesting beyond 32 levels is cut off quietly: a tree with content but no profile.
      {"nesting too deep", Dict{{"_computerlevel", deep}}, Status::format},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Probe probe = parse(c.inventory);
    EXPECT_EQ(probe.status, c.status);
    EXPECT_TRUE(probe.rows.empty());
  }
}

TEST(ProfilePayloads, ReportsAnUnreadablePrivacyPayloadAsPartial) {
  const Probe probe = parse(
      Dict{{"_computerlevel",
            Array{Dict{{"ProfileUUID", "P"},
                       {"ProfileItems",
                        Array{Dict{{"PayloadType", "com.apple.TCC.configuration-profile-policy"},
                                   {"PayloadUUID", "Q"},
                                   {"Services", Dict{}}}}}}}}});
  EXPECT_EQ(probe.status, Status::partial);
  EXPECT_EQ(probe.errors, 1);
  EXPECT_EQ(probe.counters.at("pppc_unreadable"), 1);
}

// Every published profile goes through classification; a few are checked row by row.
TEST(ProfilePayloads, ClassifiesEveryPublishedProfile) {
  struct Expect {
    std::string sample;
    std::vector<std::string> rows;  // a subset of described(probe)
  };
  const std::vector<Expect> checked = {
      {"ncsc-macOS-VPN-IKEv2.mobileconfig",
       {"profiles|network|VPN|configured|1||NCSC Example macOS VPN configuration",
        "profiles|profile|NCSC Example macOS VPN configuration|locked|1||"}},
      {"fleet-okta-conditional-access-root-scep-mcx.mobileconfig",
       {"profiles|caPolicy|Fleet conditional access CA|configured|1|Fleet / osquery|Fleet "
        "conditional access for Okta",
        "profiles|payload|Fleet conditional access SCEP|configured|1|Fleet / osquery|Fleet "
        "conditional access for Okta"}},
      {"mdatp-background_services.mobileconfig",
       {"profiles|background|Background Service Management for Microsoft "
        "Defender|configured|1|Microsoft Defender|Defender - Background Services",
        "profiles|profile|Defender - Background Services|locked|1|Microsoft Defender|"}},
      {"intune-RemoteHelp-PPPC.mobileconfig",
       {"privacy|permission|com.microsoft.remotehelp|prompt|0||Microsoft Remote Help PPPC",
        "profiles|profile|Microsoft Remote Help PPPC|installed|1||"}},
      // The payload's own identifier names the vendor that deployed it.
      {"kandji-crowdstrike_service_management.mobileconfig",
       {"profiles|background|CrowdStrike - Background items|configured|1|Kandji / Iru|CrowdStrike "
        "Settings"}},
  };
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samplePath("profiles"))) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++seen;
    auto decoded = decode(readTestFile(entry.path().string()));
    ASSERT_TRUE(decoded.ok());
    const Probe probe = parse(Dict{{"_computerlevel", Array{*decoded}}});
    EXPECT_FALSE(probe.rows.empty());
    EXPECT_NE(probe.status, Status::format);
    for (const auto& e : checked) {
      if (e.sample != name) continue;
      const auto rows = described(probe);
      for (const auto& row : e.rows) {
        EXPECT_TRUE(std::find(rows.begin(), rows.end(), row) != rows.end())
            << row << "\namong\n"
            << ::testing::PrintToString(rows);
      }
    }
  }
  EXPECT_GE(seen, 30u);
}

}  // namespace
}  // namespace zorvan::worker
