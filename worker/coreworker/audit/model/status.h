// The status words a probe record carries, and the conversion to the words on the wire.
#pragma once

#include <string_view>

namespace zorvan::worker {

enum class Status { ok, partial, format, limit, timeout, missing, denied, error, off };

std::string_view statusWord(Status status);

}  // namespace zorvan::worker
