#include "auditcore/ScanRequest.h"

#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "protocol/Wire.h"

namespace zorvan::auditcore {

std::string scanRequest(std::int64_t scanID, bool deep, const std::vector<std::string>& sources,
                        const std::optional<std::string>& catalogPayload,
                        const std::optional<AdminTrustMap>& adminTrust) {
  nlohmann::json params = {{"deep", deep}, {"sources", sources}};
  if (catalogPayload) params["rules"] = base::encodeBase64(*catalogPayload);
  if (adminTrust) {
    params["adminTrust"] = nlohmann::json::object();
    for (const auto& [digest, value] : *adminTrust) params["adminTrust"][digest] = value;
  }
  const nlohmann::json request = {{"jsonrpc", protocol::kJsonRpcVersion},
                                  {"method", protocol::kScanMethod},
                                  {"id", scanID},
                                  {"params", std::move(params)}};
  return request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zorvan::auditcore
