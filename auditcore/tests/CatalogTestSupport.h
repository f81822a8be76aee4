// Helpers of the rule-catalog tests: the scratch folder, an Ed25519 signer made at test time,
// envelopes around payloads, and reading back what a logger wrote.
#pragma once

#include <openssl/evp.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Base64.h"
#include "base/testing/TempFolder.h"
#include "contracts/AppLogger.h"

namespace zorvan::auditcore::testing {

using zorvan::testing::readFile;
using zorvan::testing::TempFolder;
using zorvan::testing::writeFile;

// An Ed25519 key pair drawn when made.
class Signer {
 public:
  Signer() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
    if (!m_key) throw std::runtime_error("Ed25519 key generation failed");
  }

  // The raw 32-byte public key in standard base64, as Product.rulePublicKey holds it.
  std::string publicKey() const {
    std::string raw(32, '\0');
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &length) != 1) {
      throw std::runtime_error("no raw public key");
    }
    raw.resize(length);
    return base::encodeBase64(raw);
  }

  std::string sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("signing failed");
    }
    signature.resize(length);
    return signature;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

inline constexpr std::string_view kProduct = "zorvan";

// A payload document with the three header keys and room for padding.
inline std::string payloadJson(std::string_view version, std::string_view product = kProduct,
                               const nlohmann::json& schema = 1) {
  nlohmann::json payload = {{"schema", schema}, {"product", product}, {"version", version}};
  return payload.dump();
}

// The payload text grown with a "padding" string to exactly `size` bytes.
inline std::string paddedPayload(std::string_view version, std::size_t size) {
  const std::string bare =
      R"({"schema":1,"product":"zorvan","version":")" + std::string(version) + R"(","padding":""})";
  if (size < bare.size()) throw std::invalid_argument("payload size too small");
  std::string padded = bare;
  padded.insert(padded.size() - 2, size - bare.size(), 'x');
  return padded;
}

inline std::string envelopeJson(std::string_view payload, std::string_view signature,
                                std::string_view extra = "") {
  return R"({"payload":")" + base::encodeBase64(payload) + R"(","signature":")" +
         base::encodeBase64(signature) + "\"" + std::string(extra) + "}";
}

// A correctly signed envelope for `payload`.
inline std::string signedEnvelope(const Signer& signer, std::string_view payload) {
  return envelopeJson(payload,
                      signer.sign(std::string("zorvan-rules-v1\n") + std::string(payload)));
}

// The envelope of a catalog of `version`, grown with an ignored key to exactly `size` bytes.
inline std::string sizedEnvelope(const Signer& signer, std::string_view version, std::size_t size) {
  const std::string payload = payloadJson(version);
  const std::string bare = signedEnvelope(signer, payload);
  const std::string prefix = R"(,"note":")";
  if (size < bare.size() + prefix.size() + 1) throw std::invalid_argument("envelope too small");
  return envelopeJson(payload, signer.sign(std::string("zorvan-rules-v1\n") + payload),
                      prefix + std::string(size - bare.size() - prefix.size() - 1, 'n') + "\"");
}

struct LoggedEvent {
  std::string name;
  nlohmann::json metrics;  // without "run"
};

// A logger writing into its own folder, and the events it wrote so far.
class EventLog {
 public:
  EventLog()
      : m_logger(
            m_folder.path(), [] { return std::int64_t{1}; }, [](std::string_view) {}) {}

  contracts::AppLogger& logger() { return m_logger; }

  std::vector<LoggedEvent> events() {
    m_logger.flush();
    std::vector<LoggedEvent> events;
    std::ifstream in(m_folder.path() / "events.log");
    for (std::string line; std::getline(in, line);) {
      auto object = nlohmann::json::parse(line);
      object["metrics"].erase("run");
      events.push_back({object["code"].get<std::string>(), object["metrics"]});
    }
    return events;
  }

  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& event : events()) out.push_back(event.name);
    return out;
  }

 private:
  TempFolder m_folder;
  contracts::AppLogger m_logger;
};

}  // namespace zorvan::auditcore::testing
