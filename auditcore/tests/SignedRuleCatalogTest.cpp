#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auditcore/SignedRuleCatalog.h"
#include "auditcore/tests/CatalogTestSupport.h"
#include "base/Base64.h"

namespace zorvan::auditcore {
namespace {

using testing::envelopeJson;
using testing::kProduct;
using testing::paddedPayload;
using testing::payloadJson;
using testing::signedEnvelope;
using testing::Signer;
using testing::sizedEnvelope;
using Failure = SignedRuleCatalog::Failure;

std::optional<Failure> failureOf(
    const base::Result<SignedRuleCatalog, SignedRuleCatalog::Error>& r) {
  if (r.ok()) return std::nullopt;
  if (const auto* failure = std::get_if<Failure>(&r.error())) return *failure;
  return std::nullopt;
}

std::optional<DecodeError> decodeErrorOf(
    const base::Result<SignedRuleCatalog, SignedRuleCatalog::Error>& r) {
  if (r.ok()) return std::nullopt;
  if (const auto* error = std::get_if<DecodeError>(&r.error())) return *error;
  return std::nullopt;
}

class SignedRuleCatalogTest : public ::testing::Test {
 protected:
  Signer signer;
  std::string key = signer.publicKey();

  base::Result<SignedRuleCatalog, SignedRuleCatalog::Error> verify(std::string_view envelope) {
    return SignedRuleCatalog::verify(envelope, key, kProduct);
  }
};

TEST_F(SignedRuleCatalogTest, VerifiedCatalogKeepsVersionPayloadAndEnvelope) {
  const std::string payload = payloadJson("1.4.2");
  const std::string envelope = signedEnvelope(signer, payload);
  const auto catalog = verify(envelope);
  ASSERT_TRUE(catalog.ok());
  EXPECT_EQ(catalog->version(), "1.4.2");
  EXPECT_EQ(catalog->payload(), payload);
  EXPECT_EQ(catalog->envelope(), envelope);
}

TEST_F(SignedRuleCatalogTest, EnvelopeSizeLimitIsCheckedBeforeDecoding) {
  const std::string atLimit = sizedEnvelope(signer, "1.0.1", 98'304);
  ASSERT_EQ(atLimit.size(), 98'304u);
  EXPECT_TRUE(verify(atLimit).ok());

  const std::string overLimit = sizedEnvelope(signer, "1.0.1", 98'305);
  ASSERT_EQ(overLimit.size(), 98'305u);
  EXPECT_EQ(failureOf(verify(overLimit)), Failure::size);
  // Not even JSON: the size alone decides.
  EXPECT_EQ(failureOf(verify(std::string(98'305, '{'))), Failure::size);
}

TEST_F(SignedRuleCatalogTest, PayloadOverLimitFailsSignatureEvenWhenSigned) {
  const std::string atLimit = paddedPayload("1.0.1", 65'536);
  ASSERT_EQ(atLimit.size(), 65'536u);
  EXPECT_TRUE(verify(signedEnvelope(signer, atLimit)).ok());

  const std::string overLimit = paddedPayload("1.0.1", 65'537);
  EXPECT_EQ(failureOf(verify(signedEnvelope(signer, overLimit))), Failure::signature);
}

TEST_F(SignedRuleCatalogTest, SignatureMustBeSixtyFourBytesOverTheLabelledPayload) {
  const std::string payload = payloadJson("1.0.1");
  const std::string good = signer.sign(SignedRuleCatalog::signedMessage(payload));
  ASSERT_EQ(good.size(), 64u);
  struct Case {
    const char* name;
    std::string signature;
  };
  const std::vector<Case> cases = {
      {"63 bytes", good.substr(0, 63)},
      {"65 bytes", good + "x"},
      {"over the bare payload", signer.sign(payload)},
      {"without the line feed", signer.sign("zorvan-rules-v1" + payload)},
      {"by another key", Signer().sign(SignedRuleCatalog::signedMessage(payload))},
      {"one bit flipped", std::string(1, static_cast<char>(good[0] ^ 1)) + good.substr(1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureOf(verify(envelopeJson(payload, c.signature))), Failure::signature) << c.name;
  }
  EXPECT_TRUE(verify(envelopeJson(payload, good)).ok());
}

TEST_F(SignedRuleCatalogTest, UnusablePublicKeyFailsSignature) {
  const std::string envelope = signedEnvelope(signer, payloadJson("1.0.1"));
  for (const std::string& bad : {std::string(""), std::string("not base64!"),
                                 base::encodeBase64(std::string(31, 'k')), key.substr(0, 40)}) {
    EXPECT_EQ(failureOf(SignedRuleCatalog::verify(envelope, bad, kProduct)), Failure::signature)
        << bad;
  }
}

TEST_F(SignedRuleCatalogTest, UndecodableEnvelopeOrHeaderIsTheDecodingError) {
  const std::string payload = payloadJson("1.0.1");
  const std::string signature = signer.sign(SignedRuleCatalog::signedMessage(payload));
  const std::string sig64 = base::encodeBase64(signature);
  struct Case {
    const char* name;
    std::string envelope;
    int code;
  };
  const std::vector<Case> cases = {
      {"not JSON", "payload", DecodeError::kSyntax},
      {"an array", "[]", DecodeError::kTypeMismatch},
      {"no signature", R"({"payload":")" + base::encodeBase64(payload) + R"("})",
       DecodeError::kKeyNotFound},
      {"signature a number",
       R"({"payload":")" + base::encodeBase64(payload) + R"(","signature":1})",
       DecodeError::kTypeMismatch},
      {"payload with a line break",
       R"({"payload":")" + base::encodeBase64(payload).insert(4, "\\n") + R"(","signature":")" +
           sig64 + "\"}",
       DecodeError::kTypeMismatch},
      {"payload unpadded",
       R"({"payload":")" + base::encodeBase64("ab").substr(0, 3) + R"(","signature":")" + sig64 +
           "\"}",
       DecodeError::kTypeMismatch},
  };
  for (const auto& c : cases) {
    const auto error = decodeErrorOf(verify(c.envelope));
    ASSERT_TRUE(error.has_value()) << c.name;
    EXPECT_EQ(error->code, c.code) << c.name;
  }

  // A signed payload whose header cannot be decoded: the error comes after the signature check.
  const auto capitalSchema =
      verify(signedEnvelope(signer, R"({"Schema":1,"product":"zorvan","version":"1.0.1"})"));
  ASSERT_TRUE(decodeErrorOf(capitalSchema).has_value());
  EXPECT_EQ(decodeErrorOf(capitalSchema)->code, DecodeError::kKeyNotFound);
  EXPECT_EQ(decodeErrorOf(verify(signedEnvelope(signer, "rules")))->code, DecodeError::kSyntax);
}

TEST_F(SignedRuleCatalogTest, HeaderMustNameSchemaOneThisProductAndAnAcceptedVersion) {
  struct Case {
    std::string payload;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {payloadJson("1.0.0"), true},
      {payloadJson("1.9999.9999"), true},
      {payloadJson("1.10.3"), true},
      {payloadJson("1.01.0"), false},
      {payloadJson("1.10000.0"), false},
      {payloadJson("2.0.0"), false},
      {payloadJson("1.2"), false},
      {payloadJson("1.2.3 "), false},
      {payloadJson("1.2.3\n"), false},
      {payloadJson("1.2.3.4"), false},
      {payloadJson("1..3"), false},
      {payloadJson("1.0.0", "Zorvan"), false},
      {payloadJson("1.0.0", "zorvan2"), false},
      {payloadJson("1.0.0", kProduct, 2), false},
      {payloadJson("1.0.0", kProduct, 0), false},
  };
  for (const auto& c : cases) {
    const auto result = verify(signedEnvelope(signer, c.payload));
    if (c.accepted) {
      EXPECT_TRUE(result.ok()) << c.payload;
    } else {
      EXPECT_EQ(failureOf(result), Failure::schema) << c.payload;
    }
  }
}

TEST_F(SignedRuleCatalogTest, ProductComesFromTheProductFacts) {
  const std::string payload = payloadJson("1.0.1", "ZORVAN");
  EXPECT_EQ(failureOf(SignedRuleCatalog::verify(signedEnvelope(signer, payload), key)),
            Failure::schema);
  EXPECT_TRUE(SignedRuleCatalog::verify(signedEnvelope(signer, payloadJson("1.0.1")), key).ok());
}

TEST_F(SignedRuleCatalogTest, IsNewerComparesNumbersWithinOneMajorVersion) {
  struct Case {
    const char* catalog;
    const char* than;
    bool newer;
  };
  const std::vector<Case> cases = {
      {"1.10.0", "1.9.9", true},   {"1.2.3", "1.2.3", false},  {"1.2.4", "1.2.3", true},
      {"1.2.3", "1.2.4", false},   {"1.0.1", "2.0.0", false},  {"1.9999.0", "1.2", false},
      {"1.2.8", "1.2.x.9", false}, {"1.3.0", "1..2..0", true}, {"1.0.0", "1.0", false},
      {"1.3.0", "+1.2.0", true},   {"1.0.0", "", false},       {"1.3.0", "1.-2.0", true},
  };
  for (const auto& c : cases) {
    const auto ours = verify(signedEnvelope(signer, payloadJson(c.catalog)));
    ASSERT_TRUE(ours.ok()) << c.catalog;
    EXPECT_EQ(ours->isNewer(c.than), c.newer) << c.catalog << " than " << c.than;
  }
}

TEST_F(SignedRuleCatalogTest, ErrorCodesFollowTheDeclarationOrder) {
  EXPECT_EQ(errorCode(Failure::size), 0);
  EXPECT_EQ(errorCode(Failure::status), 4);
  EXPECT_EQ(errorCode(Failure::worker), 6);
  EXPECT_EQ(errorCode(DecodeError{DecodeError::kKeyNotFound, "payload"}), 403);
}

}  // namespace
}  // namespace zorvan::auditcore
