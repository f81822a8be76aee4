#include "base/Sha256.h"

#include <openssl/evp.h>

#include <new>

#include "base/OpenSsl.h"

namespace zorvan::base {

namespace {

// Fetched once for the process: a digest named through EVP_sha256() is fetched again on every
// use, under a lock that every thread hashing at the same time then waits for.
const EVP_MD* sha256Algorithm() {
  static const openssl::Digest md{EVP_MD_fetch(nullptr, "SHA256", nullptr)};
  if (!md) throw std::bad_alloc();
  return md.get();
}

}  // namespace

struct Sha256::Handles {
  const EVP_MD* md = sha256Algorithm();
  openssl::DigestContext context{EVP_MD_CTX_new()};
};

Sha256::Sha256() : m_handles(std::make_unique<Handles>()) {
  if (!m_handles->context) throw std::bad_alloc();
}

Sha256::~Sha256() = default;

Sha256Digest Sha256::digest(std::initializer_list<std::string_view> parts) {
  Sha256Digest out{};
  unsigned int length = 0;
  bool ok = EVP_DigestInit_ex(m_handles->context.get(), m_handles->md, nullptr) == 1;
  for (const std::string_view part : parts) {
    ok = ok && EVP_DigestUpdate(m_handles->context.get(), part.data(), part.size()) == 1;
  }
  // The context is ours and the algorithm fetched: only an allocation inside OpenSSL can fail.
  if (!ok || EVP_DigestFinal_ex(m_handles->context.get(), out.data(), &length) != 1 ||
      length != out.size()) {
    throw std::bad_alloc();
  }
  return out;
}

std::string Sha256::hex(std::initializer_list<std::string_view> parts) {
  return hexEncode(digest(parts));
}

Sha256Digest sha256(std::string_view bytes) {
  thread_local Sha256 hasher;
  return hasher.digest({bytes});
}

std::string sha256Hex(std::string_view bytes) { return hexEncode(sha256(bytes)); }

std::string hexEncode(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string hexEncode(std::string_view bytes) {
  return hexEncode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace zorvan::base
