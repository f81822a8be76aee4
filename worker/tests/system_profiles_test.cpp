#include "worker/coreworker/audit/profile_sources/system_profiles.h"

#include <gtest/gtest.h>

#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/tests/fixture_reader.h"

namespace zorvan::worker {
namespace {

const Array& scope(const Dict& inventory, const std::string& key) {
  const Array* list = inventory.at(key).as<Array>();
  if (list == nullptr) throw std::runtime_error(key + " is no list");
  return *list;
}

const Dict& asDict(const Value& value) { return *value.as<Dict>(); }

const Dict& payloadOf(const Dict& profile, std::size_t index) {
  return asDict(profile.at("ProfileItems").as<Array>()->at(index));
}

TEST(SystemProfiles, RebuildsTheProfilesToolTree) {
  const auto records = systemProfileRecords(fixture("profiles/system-profiler-configuration.xml"));
  ASSERT_TRUE(records.ok()) << records.error();
  const Dict& inventory = *records;
  ASSERT_EQ(inventory.size(), 2u);

  const Array& device = scope(inventory, "_computerlevel");
  ASSERT_EQ(device.size(), 2u);
  const Dict& mdm = asDict(device[0]);
  EXPECT_EQ(mdm.at("ProfileUUID"), Value("A1B2C3D4-0000-4000-8000-000000000001"));
  EXPECT_EQ(mdm.at("ProfileIdentifier"), Value("com.jamfsoftware.tcc.management"));
  EXPECT_EQ(mdm.at("ProfileDisplayName"), Value("MDM Profile"));
  EXPECT_EQ(mdm.at("ProfileRemovalDisallowed"), Value("Yes"));
  EXPECT_EQ(mdm.at("ProfileOrganization"), Value("Acme Corporation"));
  EXPECT_EQ(mdm.at("ProfileInstallSource"), Value(""));

  // The type comes from the item's name when the report gives none; the settings text becomes
  // the payload's content.
  const Dict& mdmPayload = payloadOf(mdm, 0);
  EXPECT_EQ(mdmPayload.at("PayloadType"), Value("com.apple.mdm"));
  EXPECT_EQ(mdmPayload.at("PayloadUUID"), Value("0B1A8C3E-5D2F-4E6A-9B7C-1D2E3F4A5B6C"));
  const Dict& content = asDict(mdmPayload.at("PayloadContent"));
  EXPECT_EQ(str(content, {"ServerURL"}), "https://acme.jamfcloud.com/mdm/ServerURL");
  EXPECT_EQ(textForm(content.at("AccessRights")), "8191");

  const Dict& privacy = asDict(device[1]);
  EXPECT_EQ(payloadOf(privacy, 0).at("PayloadType"),
            Value("com.apple.TCC.configuration-profile-policy"));
  const Dict& opaque = payloadOf(privacy, 1);
  EXPECT_EQ(opaque.at("PayloadType"), Value("com.acme.opaque"));
  EXPECT_FALSE(opaque.contains("PayloadContent"));
  EXPECT_EQ(opaque.at("OpaqueHash"), Value(digest("<<not readable>>")));

  const Array& unverified = scope(inventory, "_unverified");
  ASSERT_EQ(unverified.size(), 1u);
  EXPECT_EQ(payloadOf(asDict(unverified[0]), 0).at("PayloadType"), Value("com.apple.wifi.managed"));
}

std::string report(const std::string& groupName, const std::string& profile) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><array><dict>
<key>_dataType</key><string>SPConfigurationProfileDataType</string>
<key>_items</key><array><dict><key>_name</key><string>)" +
         groupName + R"(</string><key>_items</key><array>)" + profile +
         R"(</array></dict></array></dict></array></plist>)";
}

const std::string kProfile =
    "<dict><key>spconfigprofile_profile_uuid</key><string>U</string></dict>";

TEST(SystemProfiles, TellsDeviceGroupsByTheirNameInManyLanguages) {
  struct Case {
    std::string group;
    std::string scope;
  };
  const std::vector<Case> cases = {
      {"Computer Profiles", "_computerlevel"},
      {"DEVICE PROFILES", "_computerlevel"},
      {"GER\u00c4TEPROFILE", "_computerlevel"},
      {"Profils de l\u2019ordinateur", "_computerlevel"},
      {"\u041f\u0420\u041e\u0424\u0418\u041b\u0418 "
       "\u0423\u0421\u0422\u0420\u041e\u0419\u0421\u0422\u0412\u0410",
       "_computerlevel"},
      {"\u8bbe\u5907\u63cf\u8ff0\u6587\u4ef6", "_computerlevel"},
      {"\u30c7\u30d0\u30a4\u30b9\u30d7\u30ed\u30d5\u30a1\u30a4\u30eb", "_computerlevel"},
      {"User Profiles", "_unverified"},
      {"", "_unverified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    const auto records = systemProfileRecords(report(c.group, kProfile));
    ASSERT_TRUE(records.ok());
    EXPECT_TRUE(records->contains(c.scope));
    EXPECT_EQ(records->size(), 1u);
  }
  EXPECT_EQ(lowerForMatch("\u00c4\u00d7\u0401\u0391Z"), "\u00e4\u00d7\u0451\u03b1z");
  // Beyond the European alphabets: Armenian, Georgian Mtavruli and fullwidth Latin capitals.
  EXPECT_EQ(lowerForMatch("\u0531\u1C90\uFF21"), "\u0561\u10D0\uFF41");
}

TEST(SystemProfiles, DropsTheWholeReportWhenItsShapeIsWrong) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"not a property list", "system_profiler: error"},
      {"a dictionary, not a list", "<plist version=\"1.0\"><dict/></plist>"},
      {"no configuration profile data type",
       R"(<plist version="1.0"><array><dict><key>_dataType</key><string>SPHardwareDataType</string></dict></array></plist>)"},
      {"items that are no list",
       R"(<plist version="1.0"><array><dict><key>_dataType</key><string>SPConfigurationProfileDataType</string><key>_items</key><string>x</string></dict></array></plist>)"},
      {"a group without items",
       R"(<plist version="1.0"><array><dict><key>_dataType</key><string>SPConfigurationProfileDataType</string><key>_items</key><array><dict><key>_name</key><string>Device</string></dict></array></dict></array></plist>)"},
      {"a profile with neither UUID nor identifier",
       report("Device", "<dict><key>_name</key><string>Nameless</string></dict>")},
      {"a payload that is no dictionary",
       report("Device",
              "<dict><key>spconfigprofile_profile_uuid</key><string>U</string><key>_items</key>"
              "<array><string>x</string></array></dict>")},
  };
  for (const auto& [name, output] : cases) {
    const auto records = systemProfileRecords(output);
    EXPECT_FALSE(records.ok()) << name;
    if (!records.ok()) {
      EXPECT_EQ(records.error(), "unrecognized profile inventory");
    }
  }
}

TEST(SystemProfiles, NamesPayloadTypesOnlyWhenTheyLookLikeOne) {
  struct Case {
    std::string item;
    std::string type;
  };
  const std::vector<Case> cases = {
      {"<key>spconfigprofile_payload_type</key><string>com.apple.dock</string>", "com.apple.dock"},
      {"<key>spconfigprofile_payload_type</key><string>nodot</string>", "unknown"},
      {"<key>spconfigprofile_payload_type</key><string>com.apple bad</string>", "unknown"},
      {"<key>spconfigprofile_payload_data</key><string>{ PayloadType = \"com.from.data\"; "
       "}</string>",
       "com.from.data"},
      {"<key>_name</key><string>Some Payload</string>", "unknown"},
      {"", "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const auto records = systemProfileRecords(
        report("Device",
               "<dict><key>spconfigprofile_profile_identifier</key><string>p</string>"
               "<key>_items</key><array><dict>" +
                   c.item + "</dict></array></dict>"));
    ASSERT_TRUE(records.ok());
    const Dict& profile = asDict(scope(*records, "_computerlevel").at(0));
    EXPECT_EQ(payloadOf(profile, 0).at("PayloadType"), Value(c.type));
  }
}

}  // namespace
}  // namespace zorvan::worker
