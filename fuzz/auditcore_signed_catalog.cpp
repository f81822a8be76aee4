// Fuzzes the rule catalog's verification: untrusted envelopes must never crash or verify, and a
// correctly signed envelope around arbitrary payload bytes must either fail a header check or
// give a catalog whose version has the accepted form. Version comparison and base64 take the
// same bytes as text.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "auditcore/SignedRuleCatalog.h"
#include "base/Base64.h"

namespace {

using zorvan::auditcore::SignedRuleCatalog;

// One key pair: its public half verifies, its private half signs payloads. A fixed key (Ed25519
// signatures are deterministic too), so that every run signs the same bytes and takes the same
// paths; mutation cannot forge a signature even so.
struct Keys {
  static constexpr unsigned char kPrivate[32] = {0x9d, 0x61, 0xb1, 0x9d, 0xef, 0xfd, 0x5a, 0x60,
                                                 0xba, 0x84, 0x4a, 0xf4, 0x92, 0xec, 0x2c, 0xc4,
                                                 0x44, 0x49, 0xc5, 0x69, 0x7b, 0x32, 0x69, 0x19,
                                                 0x70, 0x3b, 0xac, 0x03, 0x1c, 0xae, 0x7f, 0x60};
  EVP_PKEY* key =
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kPrivate, sizeof kPrivate);
  std::string publicKey;

  Keys() {
    std::string raw(32, '\0');
    std::size_t length = raw.size();
    if (key == nullptr || EVP_PKEY_get_raw_public_key(
                              key, reinterpret_cast<unsigned char*>(raw.data()), &length) != 1) {
      __builtin_trap();
    }
    publicKey = zorvan::base::encodeBase64(raw);
  }

  std::string sign(std::string_view message) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    if (ctx == nullptr || EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      __builtin_trap();
    }
    EVP_MD_CTX_free(ctx);
    return signature;
  }
};

const Keys& keys() {
  static const Keys instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The bytes as an envelope: only this program signs with the key, so nothing verifies.
  if (SignedRuleCatalog::verify(input, keys().publicKey, "zorvan").ok()) __builtin_trap();

  // The bytes as a signed payload: the header checks decide.
  const std::string envelope =
      R"({"payload":")" + zorvan::base::encodeBase64(input) + R"(","signature":")" +
      zorvan::base::encodeBase64(keys().sign(SignedRuleCatalog::signedMessage(input))) + "\"}";
  const auto catalog = SignedRuleCatalog::verify(envelope, keys().publicKey, "zorvan");
  if (catalog.ok()) {
    if (catalog->payload() != input || !SignedRuleCatalog::isValidVersion(catalog->version())) {
      __builtin_trap();
    }
    if (catalog->isNewer(catalog->version())) __builtin_trap();
    (void)catalog->isNewer(input);
  } else if (const auto* failure = std::get_if<SignedRuleCatalog::Failure>(&catalog.error())) {
    const bool expected = *failure == SignedRuleCatalog::Failure::schema ||
                          *failure == SignedRuleCatalog::Failure::size ||
                          (*failure == SignedRuleCatalog::Failure::signature &&
                           input.size() > SignedRuleCatalog::kMaxPayloadBytes);
    if (!expected) __builtin_trap();
  }

  // Base64 both ways.
  if (zorvan::base::decodeBase64(zorvan::base::encodeBase64(input)) != input) {
    __builtin_trap();
  }
  if (const auto decoded = zorvan::base::decodeBase64(input)) {
    if (decoded->size() != size / 4 * 3 - (size > 0 && input[size - 1] == '=') -
                               (size > 1 && input[size - 2] == '=')) {
      __builtin_trap();
    }
  }
  return 0;
}
