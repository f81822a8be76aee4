// A rule catalog whose envelope, Ed25519 signature and header have been verified.
//
// The envelope is one JSON object with the string keys "payload" and "signature" (standard base64
// with padding, see Base64.h); other keys are ignored. The signature covers kSigningLabel, a line
// feed and the payload bytes. The payload is itself a JSON object whose header keys (matched
// exactly) must be "schema" = 1, "product" = the product identifier and "version" matching
// 1.<0|1-9999>.<0|1-9999> without leading zeros; the rule tables in it are the worker's to check.
//
// verify() checks, in this order, stopping at the first failure:
//   envelope of kMaxEnvelopeBytes + 1 bytes or more      -> size (before any decoding)
//   envelope not an object with both strings, bad base64  -> DecodeError
//   payload over kMaxPayloadBytes, signature not 64 bytes -> signature
//   public key text not base64 of a 32-byte Ed25519 key   -> signature
//   signature does not verify                             -> signature
//   payload not an object with the three header keys      -> DecodeError
//   schema, product (exact, case included) or version     -> schema
// It is pure: no file, clock or event. A catalog exists only as the result of a verification.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "auditcore/DecodeError.h"
#include "base/Result.h"
#include "protocol/Wire.h"

namespace zorvan::auditcore {

class SignedRuleCatalog {
 public:
  // The catalog errors; the position in this list is the code logged in events.
  enum class Failure : std::int32_t {
    size = 0,       // the envelope or the download is too large
    signature = 1,  // payload too large, signature not 64 bytes, unusable key, no verification
    schema = 2,     // the header's schema, product or version is not accepted
    origin = 3,     // the download did not come from the requested address on the website
    status = 4,     // the download's HTTP status is not 200
    cache = 5,      // the cache folder is not a directory owned by the user
    worker = 6,     // the worker rejected the catalog or applied another version
  };
  // A verification fails with a Failure, or with the decoding error of the envelope or header.
  using Error = std::variant<Failure, DecodeError>;

  static constexpr std::size_t kMaxEnvelopeBytes = 98'304;
  static constexpr std::size_t kMaxPayloadBytes = protocol::kMaxCatalogPayloadBytes;
  static constexpr std::size_t kSignatureBytes = 64;
  static constexpr std::string_view kSigningLabel = "zorvan-rules-v1";

  // Verifies against the product identifier of Product (which loads the product facts).
  static base::Result<SignedRuleCatalog, Error> verify(std::string_view envelope,
                                                       std::string_view publicKey);
  static base::Result<SignedRuleCatalog, Error> verify(std::string_view envelope,
                                                       std::string_view publicKey,
                                                       std::string_view productId);

  // The bytes the signature covers: kSigningLabel, "\n", the payload.
  static std::string signedMessage(std::string_view payload);
  // Whether `version` is of the accepted form (the whole text).
  static bool isValidVersion(std::string_view version);

  // True when this catalog's version is newer than `version`: both are split at "." (empty parts
  // dropped, parts that are not decimal integers dropped); `version` must have exactly three
  // numbers and this catalog at least one, the major numbers must be equal, and `version`'s
  // numbers must come first in lexicographic order (a prefix comes first). Equal is not newer.
  bool isNewer(std::string_view version) const;

  const std::string& version() const { return m_version; }
  // The payload document as decoded from the envelope: what a scan request carries.
  const std::string& payload() const { return m_payload; }
  // The envelope exactly as received: what the cache file holds.
  const std::string& envelope() const { return m_envelope; }

  bool operator==(const SignedRuleCatalog&) const = default;

 private:
  SignedRuleCatalog(std::string version, std::string payload, std::string envelope)
      : m_version(std::move(version)),
        m_payload(std::move(payload)),
        m_envelope(std::move(envelope)) {}

  std::string m_version;
  std::string m_payload;
  std::string m_envelope;
};

// The number logged as "code" for a verification error: the Failure's position, or the
// decoding error's code.
std::int64_t errorCode(const SignedRuleCatalog::Error& error);

}  // namespace zorvan::auditcore
