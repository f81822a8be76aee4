// SHA-256 (OpenSSL's EVP) and lower-case hexadecimal.
//
// The digest functions cannot fail for a reason of the input: a failure of the library itself
// (it could not allocate its context) throws std::bad_alloc. Safe to use from several threads;
// one Sha256 object belongs to one thread at a time. The algorithm is fetched once per process;
// sha256() keeps one context per thread.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zorvan::base {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);
// sha256 as 64 lower-case hexadecimal characters.
std::string sha256Hex(std::string_view bytes);

// Two lower-case hexadecimal characters per byte, high half first.
std::string hexEncode(std::span<const std::uint8_t> bytes);
std::string hexEncode(std::string_view bytes);

// For many digests in a row: keeps one context.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // The digest of the parts joined without separator.
  Sha256Digest digest(std::initializer_list<std::string_view> parts);
  std::string hex(std::initializer_list<std::string_view> parts);

 private:
  struct Handles;
  std::unique_ptr<Handles> m_handles;
};

}  // namespace zorvan::base
