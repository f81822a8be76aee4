// Certificates made at test time with OpenSSL: a certificate authority, certificates it issues
// for given names, and the PEM forms the trust store and the TLS server read.
#pragma once

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvan::auditcore::testing {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

inline void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("OpenSSL: ") + what);
}

inline std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return text;
}

inline std::string certificatePem(X509* certificate) {
  BIO* bio = BIO_new(BIO_s_mem());
  require(PEM_write_bio_X509(bio, certificate) == 1, "write certificate");
  return bioText(bio);
}

inline std::string keyPem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  require(PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "write key");
  return bioText(bio);
}

inline std::string certificateDer(X509* certificate) {
  unsigned char* out = nullptr;
  const int length = i2d_X509(certificate, &out);
  require(length > 0, "encode certificate");
  std::string der(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
  OPENSSL_free(out);
  return der;
}

// OpenSSL's "TRUSTED CERTIFICATE" form with the given trusted and rejected purposes (object
// names such as "serverAuth" or "anyExtendedKeyUsage").
inline std::string trustedCertificatePem(X509* certificate, const std::vector<std::string>& trust,
                                         const std::vector<std::string>& reject) {
  CertPtr copy(X509_dup(certificate), &X509_free);
  require(copy != nullptr, "copy certificate");
  for (const auto& name : trust) {
    ASN1_OBJECT* object = OBJ_txt2obj(name.c_str(), 0);
    require(object != nullptr && X509_add1_trust_object(copy.get(), object) == 1, "trust");
    ASN1_OBJECT_free(object);
  }
  for (const auto& name : reject) {
    ASN1_OBJECT* object = OBJ_txt2obj(name.c_str(), 0);
    require(object != nullptr && X509_add1_reject_object(copy.get(), object) == 1, "reject");
    ASN1_OBJECT_free(object);
  }
  if (trust.empty() && reject.empty()) {
    // An alias alone still makes the auxiliary part, so the block is written in trusted form.
    require(X509_alias_set1(copy.get(), reinterpret_cast<const unsigned char*>("test"), 4) == 1,
            "alias");
  }
  BIO* bio = BIO_new(BIO_s_mem());
  require(PEM_write_bio_X509_AUX(bio, copy.get()) == 1, "write trusted certificate");
  return bioText(bio);
}

struct Issued {
  KeyPtr key{nullptr, &EVP_PKEY_free};
  CertPtr certificate{nullptr, &X509_free};
};

inline void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, value);
  X509_EXTENSION_free(extension);
}

// A certificate with a new P-256 key, signed by `issuer` (self-signed when null). `names` is a
// subjectAltName value such as "IP:127.0.0.1,DNS:localhost"; empty for none.
inline Issued issue(const std::string& commonName, const Issued* issuer, bool authority,
                    const std::string& names = {}) {
  Issued out;
  out.key.reset(EVP_EC_gen("P-256"));
  require(out.key != nullptr, "key generation");
  out.certificate.reset(X509_new());
  X509* cert = out.certificate.get();
  require(X509_set_version(cert, 2) == 1, "version");
  std::random_device random;
  const long serial = static_cast<long>(random() & 0x7fffffff) + 1;
  require(ASN1_INTEGER_set(X509_get_serialNumber(cert), serial) == 1, "serial");
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  require(X509_set_pubkey(cert, out.key.get()) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer->certificate.get() : cert;
  EVP_PKEY* signingKey = issuer != nullptr ? issuer->key.get() : out.key.get();
  require(X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1, "issuer");
  addExtension(cert, signer, NID_subject_key_identifier, "hash");
  addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
  if (authority) {
    addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert, signer, NID_basic_constraints, "CA:FALSE");
    addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
  }
  if (!names.empty()) addExtension(cert, signer, NID_subject_alt_name, names.c_str());
  require(X509_sign(cert, signingKey, EVP_sha256()) > 0, "sign");
  return out;
}

inline Issued authority(const std::string& commonName) { return issue(commonName, nullptr, true); }

}  // namespace zorvan::auditcore::testing
