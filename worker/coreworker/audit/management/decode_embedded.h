// Property lists that tools print inside their own output (a payload's settings in the system
// report, the cached enrollment record): any property-list form first, then JSON.
#pragma once

#include <optional>
#include <string_view>

#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// The dictionary the text holds, or nothing: for an empty text, one over 16 MiB, one that neither
// reader takes, or one whose top level is not a dictionary. Never throws.
std::optional<Dict> decodeEmbedded(std::string_view text);

}  // namespace zorvan::worker
