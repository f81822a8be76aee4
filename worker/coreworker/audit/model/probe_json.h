// The wire form of probe records: keys in the order the application expects, optional row fields
// left out when empty.
#pragma once

#include <nlohmann/json.hpp>

#include "worker/coreworker/audit/model/probe.h"

namespace zorvan::worker {

nlohmann::ordered_json toJson(const Finding& row);
nlohmann::ordered_json toJson(const Probe& probe);

}  // namespace zorvan::worker
