// The scan request the audit core sends the worker, as one compact JSON text:
//   {"id":<scanID>,"jsonrpc":"2.0","method":"scan","params":{"adminTrust":{...},"deep":<bool>,
//    "rules":"<base64 of the catalog payload>","sources":[...]}}
// "rules" only when a catalog payload is given, "adminTrust" only when trust settings are given
// (absent means they could not be read; an empty map is sent as {}). Invalid UTF-8 in a text is
// replaced, never refused. A pure function: no file, no log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auditcore/AdminTrust.h"

namespace zorvan::auditcore {

std::string scanRequest(std::int64_t scanID, bool deep, const std::vector<std::string>& sources,
                        const std::optional<std::string>& catalogPayload,
                        const std::optional<AdminTrustMap>& adminTrust);

}  // namespace zorvan::auditcore
