#include "auditcore/Finding.h"

#include "auditcore/Text.h"
#include "protocol/Vocabulary.h"

namespace zorvan::auditcore {

std::optional<std::string> Finding::service() const {
  if (category == "privacy" && protocol::isService(info)) return info;
  return std::nullopt;
}

bool Finding::isActivity() const {
  return kind == "script" || kind == "scriptEvent" || kind == "checkin" || kind == "policy" ||
         kind == "sync" || kind == "delivery";
}

bool Finding::isManaged() const { return kind == "permission" || kind == "managed"; }

std::optional<std::string> Finding::link(const FindingPages& pages) const {
  if (kind == "ai" || kind == "aiEndpoint") return pages.aiPage;
  if (kind == "network" || kind == "gatewayCA" || kind == "gateway") return pages.gatewayPage;
  return std::nullopt;
}

bool Finding::isValid(const Finding& row) {
  return protocol::isCategory(row.category) && protocol::isKind(row.kind) &&
         protocol::isState(row.state) && row.risk >= 0 && row.risk <= 3 && row.id.size() == 32 &&
         isHexDigits(row.id);
}

}  // namespace zorvan::auditcore
