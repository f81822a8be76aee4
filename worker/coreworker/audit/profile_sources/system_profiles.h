// The configuration profiles that the system report lists, rebuilt into the same tree the
// profiles tool prints, for Macs where that tool shows no device profiles.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// Parts of a group name in the system report that mark its profiles as device-level, in the
// languages the report is printed in; matched against the lower-cased name.
inline constexpr std::array<std::string_view, 20> kDeviceGroupWords{
    "computer", "device",  "system profile", "_computerlevel", "设备",
    "电脑",     "電腦",    "裝置",           "デバイス",       "コンピュータ",
    "기기",     "gerät",   "dispositivo",    "ordinateur",     "appareil",
    "système",  "sistema", "устройств",      "компьютер",      "perangkat"};

// The lower-case form used to match group names: every character by its simple Unicode lower-case
// mapping, so a report printed in any language matches.
std::string lowerForMatch(std::string_view text);

// `system_profiler SPConfigurationProfileDataType -xml` output as an inventory tree: each group's
// profiles under "_computerlevel" when its name marks device profiles, else under "_unverified".
// Each payload's embedded settings text becomes its "PayloadContent", or an "OpaqueHash" of the
// text when it cannot be read. Fails as a whole ("unrecognized profile inventory") when the data
// type is absent, a list is not where it must be, or a profile has neither UUID nor identifier.
base::Result<Dict, std::string> systemProfileRecords(std::string_view output);

}  // namespace zorvan::worker
