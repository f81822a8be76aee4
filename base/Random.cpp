#include "base/Random.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

namespace zorvan::base {

std::error_code randomBytes(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {errno, std::generic_category()};
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

Result<std::string, std::error_code> randomUuid() {
  std::array<std::uint8_t, 16> bytes{};
  if (const std::error_code error = randomBytes(bytes)) return failure(error);
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0Fu) | 0x40u);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3Fu) | 0x80u);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0Fu]);
  }
  return out;
}

}  // namespace zorvan::base
