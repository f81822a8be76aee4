// Walking UTF-8 one scalar value at a time, treating every byte of an invalid sequence as one
// U+FFFD, the way the application's decoder counts them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvan::worker {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Scalar {
  char32_t value;      // kReplacement for an invalid byte
  std::size_t length;  // bytes consumed, at least 1
  bool valid;
};

Scalar nextScalar(std::string_view text, std::size_t at);
void appendUtf8(std::string& out, char32_t value);
bool isUnicodeSpace(char32_t c);

}  // namespace zorvan::worker
