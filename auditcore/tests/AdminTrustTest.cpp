#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "auditcore/AdminTrust.h"
#include "auditcore/tests/CatalogTestSupport.h"
#include "auditcore/tests/TestCertificates.h"
#include "base/Sha256.h"
#include "contracts/Product.h"

namespace zorvan::auditcore {
namespace {

using testing::certificateDer;
using testing::certificatePem;
using testing::EventLog;
using testing::Issued;
using testing::TempFolder;
using testing::trustedCertificatePem;
using testing::writeFile;
using Entries = std::vector<TrustSettingsEntry>;
namespace fs = std::filesystem;

constexpr TrustSettingsEntry kUnconstrained{};
constexpr TrustSettingsEntry kConstrained{std::nullopt, true};
constexpr TrustSettingsEntry result(std::int64_t value, bool constrained = false) {
  return {value, constrained};
}

std::string digest(const std::string& der) { return base::sha256Hex(der); }

TEST(AdminTrust, ClassifiesOneCertificatesEntries) {
  struct Case {
    const char* name;
    Entries entries;
    const char* value;
  };
  const std::vector<Case> cases = {
      {"constrained grant, then an open entry", {result(1, true), kUnconstrained}, "trusted"},
      {"open entry, then a deny", {kUnconstrained, result(3)}, "deny"},
      {"constrained grant only", {result(1, true)}, "limited"},
      {"unknown result skipped", {result(4)}, "limited"},
      {"unknown result with an open entry after it", {result(4), kUnconstrained}, "trusted"},
      {"no entries", {}, "trusted"},
      {"constraint without a result", {kConstrained}, "limited"},
      {"trust as root", {result(2)}, "trusted"},
      {"constrained deny", {result(1), result(3, true)}, "deny"},
      {"unknown constrained result", {result(0, true)}, "limited"},
  };
  for (const auto& c : cases) EXPECT_EQ(trustValue(c.entries), c.value) << c.name;
}

TEST(AdminTrust, MapsDigestsAndTellsEmptyFromUnavailable) {
  struct Case {
    const char* name;
    AdminTrustRead read;
    std::optional<AdminTrustMap> map;
    std::optional<std::int64_t> failedStatus;  // "trust.read_failed" with this "osstatus"
  };
  const std::vector<Case> cases = {
      {"item not found", {AdminTrustSource::kItemNotFound, std::nullopt}, AdminTrustMap{}, {}},
      {"no trust settings",
       {AdminTrustSource::kNoTrustSettings, std::nullopt},
       AdminTrustMap{},
       {}},
      {"empty list", {0, std::vector<CertificateTrustSettings>{}}, AdminTrustMap{}, {}},
      {"status 0 without a list", {0, std::nullopt}, std::nullopt, 0},
      {"another status", {-25293, std::nullopt}, std::nullopt, -25293},
      {"one certificate unreadable",
       {0, std::vector<CertificateTrustSettings>{{"A", Entries{}}, {"B", std::nullopt}}},
       std::nullopt,
       {}},
      {"same bytes twice: the later wins",
       {0,
        std::vector<CertificateTrustSettings>{
            {"A", Entries{result(3)}}, {"B", Entries{result(1, true)}}, {"A", Entries{}}}},
       AdminTrustMap{{digest("A"), "trusted"}, {digest("B"), "limited"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventLog log;
    EXPECT_EQ(adminTrustSettings(FixedAdminTrustSource(c.read), log.logger()), c.map);
    const auto events = log.events();
    if (c.failedStatus) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].name, "trust.read_failed");
      EXPECT_EQ(events[0].metrics, nlohmann::json({{"osstatus", *c.failedStatus}}));
    } else {
      EXPECT_TRUE(events.empty());
    }
  }
}

class SystemTrustStoreTest : public ::testing::Test {
 protected:
  TempFolder root;
  fs::path additions = root.path() / "usr/local/share/ca-certificates";

  std::optional<AdminTrustMap> read(EventLog& log) {
    return adminTrustSettings(SystemTrustStoreSource(root.path()), log.logger());
  }
};

TEST_F(SystemTrustStoreTest, ClassifiesTheAdministratorsAdditions) {
  const Issued plain = testing::authority("Plain Root");
  const Issued serverOnly = testing::authority("Server Only Root");
  const Issued anyPurpose = testing::authority("Any Purpose Root");
  const Issued rejected = testing::authority("Rejected Root");
  const Issued bare = testing::authority("Bare Trusted Root");
  const Issued second = testing::authority("Second In File");
  const Issued linked = testing::authority("Linked Root");
  const Issued ignored = testing::authority("Not A Crt File");

  writeFile(additions / "a-plain.crt", certificatePem(plain.certificate.get()));
  writeFile(additions / "corp/b-server.crt",
            trustedCertificatePem(serverOnly.certificate.get(), {"serverAuth"}, {}));
  writeFile(additions / "corp/deeper/c-any.crt",
            trustedCertificatePem(anyPurpose.certificate.get(), {"anyExtendedKeyUsage"}, {}));
  writeFile(additions / "d-rejected.crt",
            trustedCertificatePem(rejected.certificate.get(), {"anyExtendedKeyUsage"},
                                  {"emailProtection"}));
  const std::string bareTrusted = trustedCertificatePem(bare.certificate.get(), {}, {});
  ASSERT_NE(bareTrusted.find("BEGIN TRUSTED CERTIFICATE"), std::string::npos);
  writeFile(additions / "e-bare.crt", bareTrusted);
  writeFile(additions / "f-two.crt",
            "# two roots in one file\n" + certificatePem(second.certificate.get()) +
                testing::keyPem(second.key.get()) + certificatePem(plain.certificate.get()));
  writeFile(root.path() / "elsewhere/linked.pem", certificatePem(linked.certificate.get()));
  fs::create_symlink(root.path() / "elsewhere/linked.pem", additions / "g-linked.crt");
  fs::create_symlink(root.path() / "nowhere.pem", additions / "h-dangling.crt");
  writeFile(additions / "ignored.pem", certificatePem(ignored.certificate.get()));
  writeFile(additions / "notes.crt", "no certificate here\n");

  EventLog log;
  const AdminTrustMap expected = {
      {digest(certificateDer(plain.certificate.get())), "trusted"},
      {digest(certificateDer(serverOnly.certificate.get())), "limited"},
      {digest(certificateDer(anyPurpose.certificate.get())), "trusted"},
      {digest(certificateDer(rejected.certificate.get())), "deny"},
      {digest(certificateDer(bare.certificate.get())), "trusted"},
      {digest(certificateDer(second.certificate.get())), "trusted"},
      {digest(certificateDer(linked.certificate.get())), "trusted"},
  };
  EXPECT_EQ(read(log), expected);
  EXPECT_TRUE(log.events().empty());
}

TEST_F(SystemTrustStoreTest, MissingFolderIsNoSettingsAtAll) {
  EventLog log;
  EXPECT_EQ(read(log), AdminTrustMap{});
  fs::create_directories(additions);
  EXPECT_EQ(read(log), AdminTrustMap{});
  EXPECT_TRUE(log.events().empty());
}

TEST_F(SystemTrustStoreTest, BrokenCertificateMakesTheMapUnavailableWithoutAnEvent) {
  const Issued good = testing::authority("Good Root");
  writeFile(additions / "a.crt", certificatePem(good.certificate.get()));
  const std::string pem = certificatePem(good.certificate.get());
  const std::vector<std::string> broken = {
      "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n",
      pem.substr(0, pem.size() / 2),  // cut off before its end line
      "-----BEGIN TRUSTED CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n"
      "-----END TRUSTED CERTIFICATE-----\n",
  };
  for (const auto& text : broken) {
    writeFile(additions / "b.crt", text);
    EventLog log;
    EXPECT_EQ(read(log), std::nullopt) << text;
    EXPECT_TRUE(log.events().empty());
  }
}

TEST_F(SystemTrustStoreTest, UnreadableStoreIsUnavailableWithAnEvent) {
  writeFile(additions / "huge.crt", std::string(SystemTrustStoreSource::kMaxFileBytes + 1, '#'));
  EventLog log;
  EXPECT_EQ(read(log), std::nullopt);
  const auto events = log.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "trust.read_failed");
  EXPECT_EQ(events[0].metrics, nlohmann::json({{"osstatus", EFBIG}}));
}

}  // namespace
}  // namespace zorvan::auditcore
