#include "worker/coreworker/audit/system/certificates.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

#include "base/Sha256.h"
#include "worker/tests/fake_runner.h"

namespace zorvan::worker {
namespace {

constexpr std::int64_t kNow = 1718452800;  // 2024-06-15 12:00:00 UTC
constexpr std::int64_t kDay = 86400;

// A certificate made for the test, with the key that signs the certificates it issues.
struct Made {
  std::shared_ptr<EVP_PKEY> key;
  std::shared_ptr<X509> cert;
  std::string pem;
  std::string sha256;
};

struct CertSpec {
  std::string commonName;  // empty: no common name
  std::string organization;
  bool ca = true;
  std::int64_t notBefore = kNow - 365 * kDay;
  std::int64_t notAfter = kNow + 365 * kDay;
};

void addName(X509_NAME* name, const char* field, const std::string& value) {
  if (value.empty()) return;
  X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
}

// Self-signed when `issuer` is null.
Made make(const CertSpec& spec, const Made* issuer = nullptr) {
  Made out;
  out.key.reset(EVP_EC_gen("P-256"), EVP_PKEY_free);
  out.cert.reset(X509_new(), X509_free);
  X509* cert = out.cert.get();
  if (!out.key || !cert) throw std::runtime_error("openssl");
  X509_set_version(cert, 2);
  static long serial = 1;
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  ASN1_TIME_set(X509_getm_notBefore(cert), static_cast<time_t>(spec.notBefore));
  ASN1_TIME_set(X509_getm_notAfter(cert), static_cast<time_t>(spec.notAfter));
  X509_NAME* subject = X509_get_subject_name(cert);
  addName(subject, "O", spec.organization);
  addName(subject, "CN", spec.commonName);
  X509_set_pubkey(cert, out.key.get());
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->cert.get()) : subject);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer->cert.get() : cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints,
                                            spec.ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  X509_sign(cert, issuer ? issuer->key.get() : out.key.get(), EVP_sha256());

  unsigned char* der = nullptr;
  const int size = i2d_X509(cert, &der);
  out.sha256 = base::sha256Hex(
      std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size)));
  OPENSSL_free(der);

  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long pemSize = BIO_get_mem_data(bio, &data);
  out.pem.assign(data, static_cast<std::size_t>(pemSize));
  BIO_free(bio);
  return out;
}

Probe classify(const std::string& pem, const std::optional<AdminTrust>& trust,
               const std::set<std::string>& builtIn = {}) {
  Probe probe;
  probe.source = "certificates";
  classifyCertificates(probe, *builtInRules(), pem, builtIn, trust, kNow);
  return probe;
}

TEST(Certificates, ClassifiesAuthoritiesByTrust) {
  const Made root = make({"Example Corp Root", "Example Corp"});
  const Made intermediate = make({"Example Corp Issuing CA", "Example Corp"}, &root);
  const Made leaf = make({"host.example.com", "", false}, &intermediate);
  const Made expired = make({"Old Root", "", true, kNow - 800 * kDay, kNow - kDay});
  const Made early = make({"Future Root", "", true, kNow + kDay, kNow + 800 * kDay});
  const Made gateway = make({"Corporate Root", "ZSCALER Inc."});
  // Names itself as issuer, but the root's key signed it: not self-signed.
  const Made selfIssued = make({"Example Corp Root", "Example Corp"}, &root);

  struct Case {
    const Made* cert;
    std::optional<std::string> trust;  // the admin setting for it, if any
    std::string kind;                  // empty: no row
    std::string state;
    int risk;
  };
  const std::vector<Case> cases = {
      {&root, "trusted", "rootCA", "trusted", 3},
      {&root, "limited", "rootCA", "limited", 1},
      {&root, "deny", "rootCA", "deny", 0},
      {&root, std::nullopt, "rootCA", "unknown", 1},
      {&intermediate, std::nullopt, "", "", 0},
      {&selfIssued, std::nullopt, "", "", 0},
      {&intermediate, "limited", "rootCA", "limited", 1},
      {&leaf, "trusted", "", "", 0},
      {&expired, "trusted", "rootCA", "expired", 0},
      {&early, std::nullopt, "rootCA", "expired", 0},
      {&gateway, "trusted", "gatewayCA", "trusted", 3},
  };
  for (const auto& c : cases) {
    AdminTrust trust;
    if (c.trust) trust[c.cert->sha256] = *c.trust;
    const Probe probe = classify(c.cert->pem, trust);
    EXPECT_EQ(probe.read, 1);
    EXPECT_EQ(probe.status, Status::ok);
    if (c.kind.empty()) {
      EXPECT_TRUE(probe.rows.empty()) << c.cert->sha256;
      continue;
    }
    ASSERT_EQ(probe.rows.size(), 1u) << c.cert->sha256;
    const Finding& row = probe.rows[0];
    EXPECT_EQ(row.category, "certificates");
    EXPECT_EQ(row.kind, c.kind);
    EXPECT_EQ(row.state, c.state) << c.trust.value_or("none");
    EXPECT_EQ(row.risk, c.risk) << c.trust.value_or("none");
    EXPECT_EQ(probe.counters.at("non_builtin_ca"), 1);
  }
}

TEST(Certificates, RowNamesTheIssuerExpiryAndDigest) {
  const Made root = make({"Example Corp Root", "Example Corp", true, kNow - kDay,
                          1893456000 /* 2030-01-01 00:00:00 UTC */ - 1});
  const Made nameless = make({"", "Nameless Org"});
  const Probe probe = classify(root.pem + nameless.pem, AdminTrust{});
  ASSERT_EQ(probe.rows.size(), 2u);
  const Finding* named =
      probe.rows[0].name == "Example Corp Root" ? &probe.rows[0] : &probe.rows[1];
  const Finding* other = named == &probe.rows[0] ? &probe.rows[1] : &probe.rows[0];
  EXPECT_EQ(named->info, "Example Corp Root · 2029-12-31\nSHA-256 " + root.sha256);
  EXPECT_EQ(named->id.size(), 32u);
  EXPECT_EQ(other->name, "O=Nameless Org");
  EXPECT_TRUE(other->info.starts_with(" · "));
}

TEST(Certificates, SkipsBuiltInRootsAndOtherBlocks) {
  const Made system = make({"System Root", ""});
  const Made custom = make({"Custom Root", ""});
  const std::string pem = system.pem +
                          "-----BEGIN PUBLIC KEY-----\nMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE\n"
                          "-----END PUBLIC KEY-----\n" +
                          custom.pem +
                          "-----BEGIN CERTIFICATE-----\nAAECAwQF\n-----END CERTIFICATE-----\n";
  const Probe probe = classify(pem, AdminTrust{}, {system.sha256});
  EXPECT_EQ(probe.read, 2);
  EXPECT_EQ(probe.counters.at("system_root_excluded"), 1);
  ASSERT_EQ(probe.rows.size(), 1u);
  EXPECT_EQ(probe.rows[0].name, "Custom Root");
  EXPECT_EQ(probe.errors, 1);  // the block that is no certificate
  EXPECT_EQ(probe.status, Status::partial);
}

TEST(Certificates, DigestsTheDerBytes) {
  const Made root = make({"Digest Root", ""});
  std::vector<std::string> seen;
  EXPECT_EQ(
      certs(root.pem + "trailing words\n", [&](const Certificate& c) { seen.push_back(c.sha256); }),
      0);
  EXPECT_EQ(seen, std::vector<std::string>{root.sha256});
  EXPECT_EQ(certs("", [](const Certificate&) { FAIL(); }), 0);
  EXPECT_EQ(certs("no pem here at all", [](const Certificate&) { FAIL(); }), 0);
}

struct Machine {
  FakeRunner runner;
  Host host;
  Rules rules = *builtInRules();
  Machine() {
    host.runner = &runner;
    host.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kNow)); };
  }
  void keychains(RunResult roots, RunResult system) {
    runner.on("/usr/bin/security",
              {"find-certificate", "-a", "-p",
               "/System/Library/Keychains/SystemRootCertificates.keychain"},
              std::move(roots));
    runner.on("/usr/bin/security",
              {"find-certificate", "-a", "-p", "/Library/Keychains/System.keychain"},
              std::move(system));
  }
  Probe run(std::optional<AdminTrust> trust) const {
    Probe probe;
    probe.source = "certificates";
    probeCertificates(probe,
                      ScanContext{host, rules, Deadline::in(std::chrono::seconds(25)), trust});
    return probe;
  }
};

TEST(CertificatesProbe, ComparesTheSystemKeychainWithTheBuiltInRoots) {
  const Made apple = make({"Apple Root CA", ""});
  const Made corp = make({"Corp Root", ""});
  Machine m;
  m.keychains(FakeRunner::ok(apple.pem), FakeRunner::ok(apple.pem + corp.pem));

  const Probe withTrust = m.run(AdminTrust{{corp.sha256, "trusted"}, {"00ff", "deny"}});
  EXPECT_EQ(withTrust.status, Status::ok);
  EXPECT_EQ(withTrust.read, 4);  // two commands and two certificates
  EXPECT_EQ(withTrust.counters.at("built_in"), 1);
  EXPECT_EQ(withTrust.counters.at("admin_rules"), 2);
  EXPECT_EQ(withTrust.counters.at("system_root_excluded"), 1);
  EXPECT_FALSE(withTrust.counters.contains("trust_unavailable"));
  ASSERT_EQ(withTrust.rows.size(), 1u);
  EXPECT_EQ(withTrust.rows[0].state, "trusted");

  const Probe empty = m.run(AdminTrust{});
  EXPECT_EQ(empty.status, Status::ok);
  EXPECT_EQ(empty.counters.at("admin_rules"), 0);
  ASSERT_EQ(empty.rows.size(), 1u);
  EXPECT_EQ(empty.rows[0].state, "unknown");

  const Probe absent = m.run(std::nullopt);
  EXPECT_EQ(absent.status, Status::partial);
  EXPECT_EQ(absent.counters.at("trust_unavailable"), 1);
  EXPECT_EQ(absent.errors, 0);
  ASSERT_EQ(absent.rows.size(), 1u);
  EXPECT_EQ(absent.rows[0].state, "unknown");
}

TEST(CertificatesProbe, KeychainFailures) {
  const Made apple = make({"Apple Root CA", ""});
  {
    Machine m;
    m.keychains(FakeRunner::failed(Status::denied), FakeRunner::ok(apple.pem));
    const Probe probe = m.run(AdminTrust{});
    EXPECT_EQ(probe.status, Status::denied);
    EXPECT_EQ(m.runner.calls().size(), 1u);
  }
  {
    Machine m;
    m.keychains(FakeRunner::ok("nothing useful\n"), FakeRunner::ok(apple.pem));
    const Probe probe = m.run(AdminTrust{});
    EXPECT_EQ(probe.status, Status::format);
    EXPECT_EQ(probe.errors, 1);
    EXPECT_EQ(m.runner.calls().size(), 1u);
  }
  {
    Machine m;
    m.keychains(FakeRunner::ok(apple.pem), FakeRunner::failed(Status::timeout, -1));
    const Probe probe = m.run(AdminTrust{});
    EXPECT_EQ(probe.status, Status::timeout);
    EXPECT_EQ(probe.exit, -1);
    EXPECT_TRUE(probe.rows.empty());
  }
}

}  // namespace
}  // namespace zorvan::worker
