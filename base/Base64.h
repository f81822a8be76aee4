// Standard-alphabet base64 ("+" and "/") with "=" padding.
//
// decodeBase64() is strict: the length must be a multiple of four, padding may only close the
// last group, and nothing else is allowed (no white space, no line breaks, no URL alphabet); any
// other text gives none. Bits that padding leaves over are not checked. encodeBase64() writes the
// padded form without line breaks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvan::base {

std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);

}  // namespace zorvan::base
