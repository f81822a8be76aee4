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

// One key pair for the whole run: its public half verifies, its private half signs payloads.
struct Keys {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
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

  // The bytes as an envelope: nobody but this run holds the private key, so nothing verifies.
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
