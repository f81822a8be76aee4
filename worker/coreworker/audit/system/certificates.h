// Root certificates: the certificate authorities of the System keychain that are not among the
// system's built-in roots, classified by the admin trust settings of the request. Rows of kind
// "rootCA" / "gatewayCA" in "certificates".
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/rules.h"
#include "worker/coreworker/audit/model/scan_context.h"

namespace zorvan::worker {

// What the probe needs to know of one certificate.
struct Certificate {
  std::string sha256;          // lower-case hex of the DER bytes
  std::string subject;         // RFC 2253 text form, UTF-8
  std::string commonName;      // of the subject; "" when none
  std::string issuerName;      // common name of the issuer; "" when none
  bool authority = false;      // basic constraints say CA
  bool namesItself = false;    // subject equals issuer
  std::int64_t notBefore = 0;  // Unix seconds
  std::int64_t notAfter = 0;
  X509* parsed = nullptr;  // the certificate itself, valid only inside the visit
};

// The certificate names itself as issuer and its own key verifies its signature. Only inside the
// visit: a signature check costs more than reading the certificate, and most never need one.
bool selfSigned(const Certificate& cert);

// Calls `visit` for every PEM block of type CERTIFICATE that reads as X.509, in order; other
// block types are skipped and reading ends where no further PEM block can be read. Returns the
// number of CERTIFICATE blocks that did not read as a certificate.
std::int64_t certs(std::string_view pem, const std::function<void(const Certificate&)>& visit);

// Rows for the certificates of `pem` that are authorities, not built in, and either named in the
// admin trust settings or self-signed. Unreadable blocks count as errors; errors or absent trust
// settings make "partial".
void classifyCertificates(Probe& probe, const Rules& rules, std::string_view pem,
                          const std::set<std::string>& builtIn,
                          const std::optional<AdminTrust>& adminTrust, std::int64_t now);

// The task "certificates".
void probeCertificates(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
