#include "worker/coreworker/audit/profile_sources/system_profiles.h"

#include <map>

#include "worker/coreworker/audit/management/decode_embedded.h"
#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/files.h"
#include "worker/coreworker/audit/model/lower_case.h"
#include "worker/coreworker/audit/model/plist.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/model/utf8.h"

namespace zorvan::worker {
namespace {

using Records = base::Result<Dict, std::string>;

constexpr std::string_view kDataType = "SPConfigurationProfileDataType";

// A malformed report: the whole conversion is dropped, whatever was already read.
struct Unrecognized {};

bool isPayloadType(std::string_view type) {
  if (type.empty() || type.size() > 240 || type.find('.') == std::string_view::npos) return false;
  for (char c : type) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '+' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

const Array& listOf(const Dict& dict, const char* key) {
  auto it = dict.find(key);
  const Array* list = it == dict.end() ? nullptr : it->second.as<Array>();
  if (list == nullptr) throw Unrecognized{};
  return *list;
}

const Dict& dictOf(const Value& value) {
  const Dict* dict = value.as<Dict>();
  if (dict == nullptr) throw Unrecognized{};
  return *dict;
}

std::string scopeOf(const Dict& group) {
  const std::string name = lowerForMatch(str(group, {"_name"}));
  for (std::string_view word : kDeviceGroupWords) {
    if (name.find(word) != std::string::npos) return "_computerlevel";
  }
  return "_unverified";
}

Dict payloadRecord(const Dict& item) {
  const std::string data = str(item, {"spconfigprofile_payload_data"});
  auto embedded = decodeEmbedded(data);
  std::string type = str(item, {"spconfigprofile_payload_type"});
  if (type.empty() && embedded) type = str(*embedded, {"PayloadType"});
  if (type.empty()) type = str(item, {"_name"});
  if (!isPayloadType(type)) type = "unknown";

  Dict payload{
      {"PayloadType", type},
      {"PayloadIdentifier", str(item, {"spconfigprofile_payload_identifier"})},
      {"PayloadUUID", str(item, {"spconfigprofile_payload_uuid"})},
  };
  if (embedded) {
    payload["PayloadContent"] = std::move(*embedded);
  } else if (!data.empty()) {
    payload["OpaqueHash"] = digest(data);
  }
  return payload;
}

Dict profileRecord(const Dict& item) {
  const std::string uuid = str(item, {"spconfigprofile_profile_uuid"});
  const std::string identifier = str(item, {"spconfigprofile_profile_identifier"});
  if (uuid.empty() && identifier.empty()) throw Unrecognized{};

  Array payloads;
  if (item.contains("_items")) {
    for (const Value& payload : listOf(item, "_items")) {
      payloads.emplace_back(payloadRecord(dictOf(payload)));
    }
  }
  auto removal = item.find("spconfigprofile_RemovalDisallowed");
  Dict record{
      {"ProfileUUID", uuid},
      {"ProfileIdentifier", identifier},
      {"ProfileDisplayName", str(item, {"_name"})},
      {"ProfileRemovalDisallowed", removal == item.end() ? "" : textForm(removal->second)},
      {"ProfileOrganization",
       str(item, {"spconfigprofile_organization", "spconfigprofile_profile_organization"})},
      {"ProfileInstallSource", str(item, {"spconfigprofile_install_source"})},
  };
  // Not in the list above: a list's elements are copied out of it, payload trees and all.
  record.emplace("ProfileItems", std::move(payloads));
  return record;
}

}  // namespace

std::string lowerForMatch(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Scalar s = nextScalar(text, i);
    appendUtf8(out, simpleLowerCase(s.value));
    i += s.length;
  }
  return out;
}

Records systemProfileRecords(std::string_view output) {
  const auto unrecognized = Records::failure("unrecognized profile inventory");
  if (output.empty() || output.size() > static_cast<std::size_t>(kFileCap)) return unrecognized;
  try {
    auto report = parsePropertyList(output);
    if (!report || !report->is<Array>()) return unrecognized;
    std::map<std::string, Array> scopes;
    bool found = false;
    for (const Value& entry : *report->as<Array>()) {
      const Dict& section = dictOf(entry);
      if (str(section, {"_dataType"}) != kDataType) continue;
      found = true;
      for (const Value& groupValue : listOf(section, "_items")) {
        const Dict& group = dictOf(groupValue);
        Array& scope = scopes[scopeOf(group)];
        for (const Value& profile : listOf(group, "_items")) {
          scope.emplace_back(profileRecord(dictOf(profile)));
        }
      }
    }
    if (!found) return unrecognized;
    Dict inventory;
    for (auto& [scope, profiles] : scopes) inventory.emplace(scope, std::move(profiles));
    return inventory;
  } catch (...) {
    // Unrecognized shapes, and any breakdown while converting, drop the whole report.
    return unrecognized;
  }
}

}  // namespace zorvan::worker
