// Standard-alphabet base64 with padding required and nothing else allowed (no white space, no
// line breaks, no URL alphabet).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvan::worker {

std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace zorvan::worker
