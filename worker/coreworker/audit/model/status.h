// The status a probe record carries: the protocol's word list (protocol/Vocabulary.h), under the
// worker's short name.
#pragma once

#include "protocol/Vocabulary.h"

namespace zorvan::worker {

using Status = protocol::ProbeStatus;

}  // namespace zorvan::worker
