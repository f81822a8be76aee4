#include "worker/coreworker/audit/system/certificates.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>

#include "base/OpenSsl.h"
#include "base/Sha256.h"
#include "worker/coreworker/audit/model/command.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {

namespace {

std::string nameText(const X509_NAME* name) {
  base::openssl::Bio out(BIO_new(BIO_s_mem()));
  if (!out) return {};
  // RFC 2253 order and escaping, but UTF-8 left as it is rather than escaped byte by byte.
  const unsigned long flags = XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB;
  if (X509_NAME_print_ex(out.get(), name, 0, flags) < 0) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  return size > 0 && data != nullptr ? std::string(data, static_cast<std::size_t>(size))
                                     : std::string();
}

std::string commonName(const X509_NAME* name) {
  const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (index < 0) return {};
  const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  unsigned char* utf8 = nullptr;
  const int size = ASN1_STRING_to_UTF8(&utf8, value);
  if (size < 0 || utf8 == nullptr) return {};
  base::openssl::Memory<unsigned char> owned(utf8);
  return std::string(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(size));
}

std::optional<std::int64_t> unixTime(const ASN1_TIME* time) {
  std::tm fields{};
  if (time == nullptr || ASN1_TIME_to_tm(time, &fields) != 1) return std::nullopt;
  return static_cast<std::int64_t>(::timegm(&fields));
}

// The certificate's facts; `cert` stays its owner.
std::optional<Certificate> readCertificate(const unsigned char* der, long size,
                                           const base::openssl::Certificate& cert) {
  const auto notBefore = unixTime(X509_get0_notBefore(cert.get()));
  const auto notAfter = unixTime(X509_get0_notAfter(cert.get()));
  if (!notBefore || !notAfter) return std::nullopt;

  Certificate out;
  out.sha256 = base::sha256Hex(
      std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size)));
  const X509_NAME* subject = X509_get_subject_name(cert.get());
  const X509_NAME* issuer = X509_get_issuer_name(cert.get());
  out.subject = nameText(subject);
  out.commonName = commonName(subject);
  out.issuerName = commonName(issuer);
  out.authority = (X509_get_extension_flags(cert.get()) & EXFLAG_CA) != 0;
  out.namesItself = X509_NAME_cmp(subject, issuer) == 0;
  out.parsed = cert.get();
  out.notBefore = *notBefore;
  out.notAfter = *notAfter;
  return out;
}

std::string utcDate(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm fields{};
  if (::gmtime_r(&time, &fields) == nullptr) return {};
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday);
  return text.data();
}

}  // namespace

bool selfSigned(const Certificate& cert) {
  if (!cert.namesItself || cert.parsed == nullptr) return false;
  EVP_PKEY* key = X509_get0_pubkey(cert.parsed);
  return key != nullptr && X509_verify(cert.parsed, key) == 1;
}

std::int64_t certs(std::string_view pem, const std::function<void(const Certificate&)>& visit) {
  if (pem.empty() || pem.size() > static_cast<std::size_t>(INT_MAX)) return 0;
  base::openssl::Bio in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!in) return 0;
  std::int64_t unreadable = 0;
  for (;;) {
    char* rawName = nullptr;
    char* rawHeader = nullptr;
    unsigned char* rawData = nullptr;
    long size = 0;
    if (PEM_read_bio(in.get(), &rawName, &rawHeader, &rawData, &size) != 1) break;
    base::openssl::Memory<char> name(rawName);
    base::openssl::Memory<char> header(rawHeader);
    base::openssl::Memory<unsigned char> data(rawData);
    if (std::string_view(rawName) != PEM_STRING_X509) continue;
    const unsigned char* cursor = rawData;
    const base::openssl::Certificate parsed(d2i_X509(nullptr, &cursor, size));
    const auto cert = parsed ? readCertificate(rawData, size, parsed) : std::nullopt;
    if (cert) {
      visit(*cert);
    } else {
      ++unreadable;
    }
  }
  // The end of the input is reported as an error too; none of it concerns the next caller.
  ERR_clear_error();
  return unreadable;
}

void classifyCertificates(Probe& probe, const Rules& rules, std::string_view pem,
                          const std::set<std::string>& builtIn,
                          const std::optional<AdminTrust>& adminTrust, std::int64_t now) {
  const std::int64_t unreadable = certs(pem, [&](const Certificate& cert) {
    ++probe.read;
    if (builtIn.contains(cert.sha256)) {
      probe.count("system_root_excluded");
      return;
    }
    if (!cert.authority) return;
    std::string trust = "unknown";
    const auto setting = adminTrust ? adminTrust->find(cert.sha256) : AdminTrust::const_iterator();
    if (adminTrust && setting != adminTrust->end()) {
      trust = setting->second;
    } else if (!selfSigned(cert)) {
      return;  // an intermediate without a trust setting of its own is trusted through its root
    }
    int risk = trust == "trusted" ? 3 : trust == "deny" ? 0 : 1;
    const std::string subject = asciiLower(cert.subject);
    const bool gateway = std::any_of(
        rules.policy.gatewayCertificates.begin(), rules.policy.gatewayCertificates.end(),
        [&](const std::string& fragment) { return subject.find(fragment) != std::string::npos; });
    std::string state = trust;
    if (now > cert.notAfter || now < cert.notBefore) {
      state = "expired";
      risk = 0;
    }
    probe.count("non_builtin_ca");
    Finding& row = probe.add({.category = "certificates",
                              .kind = gateway ? "gatewayCA" : "rootCA",
                              .key = cert.sha256,
                              .name = cert.commonName.empty() ? cert.subject : cert.commonName,
                              .state = state,
                              .risk = risk});
    row.info = clean(cert.issuerName) + " · " + utcDate(cert.notAfter) + "\nSHA-256 " + cert.sha256;
  });
  probe.errors += unreadable;
  if ((probe.errors > 0 || !adminTrust) && probe.status == Status::ok) {
    probe.status = Status::partial;
  }
}

void probeCertificates(Probe& probe, const ScanContext& context) {
  const std::string roots = cmd(probe, context.host, context.deadline, "/usr/bin/security",
                                {"find-certificate", "-a", "-p",
                                 "/System/Library/Keychains/SystemRootCertificates.keychain"});
  if (probe.status != Status::ok) return;
  std::set<std::string> builtIn;
  probe.errors += certs(roots, [&](const Certificate& cert) { builtIn.insert(cert.sha256); });
  if (builtIn.empty()) {
    probe.invalid();
    return;
  }
  const std::string system =
      cmd(probe, context.host, context.deadline, "/usr/bin/security",
          {"find-certificate", "-a", "-p", "/Library/Keychains/System.keychain"});
  if (probe.status != Status::ok) return;
  probe.counters["built_in"] += static_cast<std::int64_t>(builtIn.size());
  probe.counters["admin_rules"] +=
      context.adminTrust ? static_cast<std::int64_t>(context.adminTrust->size()) : 0;
  if (!context.adminTrust) probe.count("trust_unavailable");
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(context.host.now().time_since_epoch())
          .count();
  classifyCertificates(probe, context.rules, system, builtIn, context.adminTrust,
                       static_cast<std::int64_t>(now));
}

}  // namespace zorvan::worker
