// Random bytes from the kernel (getrandom), and random identifiers made of them.
//
// getrandom blocks only until the kernel's pool is first ready; an interrupted call is repeated.
// Any other failure is returned as the platform error: there is never a weaker fallback source.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "base/Result.h"

namespace zorvan::base {

std::error_code randomBytes(std::span<std::uint8_t> out);

// A random (version 4) UUID in canonical upper-case form: 8-4-4-4-12 hexadecimal digits.
Result<std::string, std::error_code> randomUuid();

}  // namespace zorvan::base
