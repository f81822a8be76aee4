#include "base64.h"

#include <array>

namespace zorvan::worker {

namespace {

constexpr std::array<int, 256> makeTable() {
  std::array<int, 256> table{};
  for (int& v : table) v = -1;
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    unsigned int quad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int v = 0;
      if (k < 4 - static_cast<std::size_t>(pad)) {
        v = kTable[static_cast<unsigned char>(text[i + k])];
        if (v < 0) return std::nullopt;
      }
      quad = (quad << 6) | static_cast<unsigned int>(v);
    }
    out += static_cast<char>((quad >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((quad >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(quad & 0xFF);
  }
  return out;
}

}  // namespace zorvan::worker
