#include "auditcore/SignedRuleCatalog.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "auditcore/JsonFields.h"
#include "base/Base64.h"
#include "base/OpenSsl.h"
#include "contracts/Product.h"

namespace zorvan::auditcore {

namespace {

using Catalog = base::Result<SignedRuleCatalog, SignedRuleCatalog::Error>;

Catalog failed(SignedRuleCatalog::Failure failure) {
  return Catalog::failure(SignedRuleCatalog::Error(failure));
}

Catalog failed(DecodeError error) { return Catalog::failure(SignedRuleCatalog::Error(error)); }

bool verifyEd25519(std::string_view publicKey, std::string_view signature,
                   std::string_view message) {
  const base::openssl::Key key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
      publicKey.size()));
  if (!key) return false;
  const base::openssl::DigestContext ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return false;
  }
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

// 0, or 1 to 9999 without a leading zero.
bool isVersionNumber(std::string_view part) {
  if (part.empty() || part.size() > 4) return false;
  if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  return part == "0" || part.front() != '0';
}

// The parts of a version text that read as decimal integers (an optional sign, then digits, the
// value within 64 bits); empty and other parts are skipped.
std::vector<std::int64_t> versionNumbers(std::string_view text) {
  std::vector<std::int64_t> numbers;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    start = end + 1;
    std::string number;
    if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
      if (part.front() == '-') number += '-';
      part.remove_prefix(1);
    }
    if (part.empty() ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    number.append(part);
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc() && ptr == number.data() + number.size()) numbers.push_back(value);
  }
  return numbers;
}

}  // namespace

std::string SignedRuleCatalog::signedMessage(std::string_view payload) {
  std::string message;
  message.reserve(kSigningLabel.size() + 1 + payload.size());
  message.append(kSigningLabel);
  message += '\n';
  message.append(payload);
  return message;
}

bool SignedRuleCatalog::isValidVersion(std::string_view version) {
  if (version.size() < 2 || version.substr(0, 2) != "1.") return false;
  version.remove_prefix(2);
  const std::size_t dot = version.find('.');
  if (dot == std::string_view::npos) return false;
  return isVersionNumber(version.substr(0, dot)) && isVersionNumber(version.substr(dot + 1));
}

base::Result<SignedRuleCatalog, SignedRuleCatalog::Error> SignedRuleCatalog::verify(
    std::string_view envelope, std::string_view publicKey) {
  return verify(envelope, publicKey, contracts::Product::id());
}

base::Result<SignedRuleCatalog, SignedRuleCatalog::Error> SignedRuleCatalog::verify(
    std::string_view envelope, std::string_view publicKey, std::string_view productId) {
  if (envelope.size() > kMaxEnvelopeBytes) return failed(Failure::size);

  std::string payload;
  std::string signature;
  {
    const auto object = nlohmann::json::parse(envelope, nullptr, /*allow_exceptions=*/false);
    if (object.is_discarded()) return failed(DecodeError{DecodeError::kSyntax, ""});
    JsonFields fields(object, "");
    std::string payloadText;
    std::string signatureText;
    fields.required("payload", payloadText);
    fields.required("signature", signatureText);
    if (!fields.ok()) return failed(*fields.error());
    auto decodedPayload = base::decodeBase64(payloadText);
    if (!decodedPayload) return failed(DecodeError{DecodeError::kTypeMismatch, "payload"});
    auto decodedSignature = base::decodeBase64(signatureText);
    if (!decodedSignature) return failed(DecodeError{DecodeError::kTypeMismatch, "signature"});
    payload = std::move(*decodedPayload);
    signature = std::move(*decodedSignature);
  }

  if (payload.size() > kMaxPayloadBytes) return failed(Failure::signature);
  if (signature.size() != kSignatureBytes) return failed(Failure::signature);
  const auto key = base::decodeBase64(publicKey);
  if (!key || key->size() != 32) return failed(Failure::signature);
  if (!verifyEd25519(*key, signature, signedMessage(payload))) return failed(Failure::signature);

  std::int64_t schema = 0;
  std::string product;
  std::string version;
  {
    const auto header = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
    if (header.is_discarded()) return failed(DecodeError{DecodeError::kSyntax, ""});
    JsonFields fields(header, "");
    fields.required("schema", schema);
    fields.required("product", product);
    fields.required("version", version);
    if (!fields.ok()) return failed(*fields.error());
  }
  if (schema != 1 || product != productId || !isValidVersion(version)) {
    return failed(Failure::schema);
  }
  return SignedRuleCatalog(std::move(version), std::move(payload), std::string(envelope));
}

bool SignedRuleCatalog::isNewer(std::string_view version) const {
  const std::vector<std::int64_t> theirs = versionNumbers(version);
  const std::vector<std::int64_t> ours = versionNumbers(m_version);
  if (theirs.size() != 3 || ours.empty() || theirs.front() != ours.front()) return false;
  return std::lexicographical_compare(theirs.begin(), theirs.end(), ours.begin(), ours.end());
}

std::int64_t errorCode(const SignedRuleCatalog::Error& error) {
  if (const auto* failure = std::get_if<SignedRuleCatalog::Failure>(&error)) {
    return static_cast<std::int64_t>(*failure);
  }
  return std::get<DecodeError>(error).code;
}

}  // namespace zorvan::auditcore
