// The admin trust map sent to the worker as "adminTrust": for every certificate the administrator
// set trust for, the lower-case hex SHA-256 of its DER bytes mapped to "trusted", "limited" or
// "deny". None means the settings could not be read (the request then leaves the key out); an
// empty map means there are none.
//
// An AdminTrustSource reports what the platform's store holds, in the shape of the admin domain of
// the macOS trust settings: a status and, per certificate, its list of trust-settings entries.
// adminTrustSettings() turns that into the map:
//   - status kItemNotFound or kNoTrustSettings: the empty map;
//   - status 0 with a list: per certificate in order, a settings list that could not be read makes
//     the whole map none (no event); else the value is "trusted" for an empty list, otherwise
//     "limited" raised to "trusted" by an entry without constraints whose result (if a number) is
//     1 or 2, and "deny" as soon as an entry's result is 3; entries with another number are
//     skipped. A later certificate with the same digest replaces an earlier one's value;
//   - anything else (status 0 without a list, any other status): "trust.read_failed" with
//     "osstatus" (the status, 0 in the first case) on the given logger, and none.
//
// SystemTrustStoreSource is the Linux store: the administrator's additions under
// <root>/usr/local/share/ca-certificates, every regular file named "*.crt" (subfolders included,
// symbolic links followed to a depth of kMaxDepth, name order), each PEM block in it one
// certificate:
//   - "CERTIFICATE": a trust anchor for every purpose: an empty settings list ("trusted");
//   - "TRUSTED CERTIFICATE" (OpenSSL's form with trust and reject purposes): one entry per
//     purpose; a rejected purpose has result 3, a trusted one result 1, constrained to that purpose
//     unless it is anyExtendedKeyUsage; no purposes at all is an empty list;
//   - a block of either kind that does not decode, or a broken PEM block: a certificate whose
//     settings could not be read (so the map is none).
// Blocks of other kinds (keys, requests) are skipped. A missing folder is kItemNotFound; a folder
// or file that cannot be listed or read, more than kMaxFiles files or a file over kMaxFileBytes
// give the errno (or EFBIG) as the status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "contracts/AppLogger.h"

namespace zorvan::auditcore {

using AdminTrustMap = std::map<std::string, std::string>;

// One trust-settings entry of a certificate.
struct TrustSettingsEntry {
  static constexpr std::int64_t kTrustRoot = 1;
  static constexpr std::int64_t kTrustAsRoot = 2;
  static constexpr std::int64_t kDeny = 3;

  std::optional<std::int64_t> result;  // the entry's result, when it has one that is a number
  bool constrained = false;            // the entry has a key besides the result (a policy, ...)

  bool operator==(const TrustSettingsEntry&) const = default;
};

struct CertificateTrustSettings {
  std::string der;
  std::optional<std::vector<TrustSettingsEntry>> entries;  // none: could not be read

  bool operator==(const CertificateTrustSettings&) const = default;
};

struct AdminTrustRead {
  std::int32_t status = 0;
  std::optional<std::vector<CertificateTrustSettings>> certificates;
};

class AdminTrustSource {
 public:
  static constexpr std::int32_t kItemNotFound = -25300;
  static constexpr std::int32_t kNoTrustSettings = -25263;

  virtual ~AdminTrustSource() = default;
  virtual AdminTrustRead read() const = 0;
};

// Reports a fixed read: the stand-in for tests.
class FixedAdminTrustSource final : public AdminTrustSource {
 public:
  explicit FixedAdminTrustSource(AdminTrustRead read) : m_read(std::move(read)) {}
  AdminTrustRead read() const override { return m_read; }

 private:
  AdminTrustRead m_read;
};

class SystemTrustStoreSource final : public AdminTrustSource {
 public:
  static constexpr int kMaxDepth = 8;
  static constexpr std::size_t kMaxFiles = 4096;
  static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

  // `root` is put in front of every absolute path ("" on a live system).
  explicit SystemTrustStoreSource(std::filesystem::path root = {}) : m_root(std::move(root)) {}
  AdminTrustRead read() const override;

  // The certificates of one file's PEM text, in order (see above).
  static std::vector<CertificateTrustSettings> parsePem(std::string_view text);

 private:
  std::filesystem::path m_root;
};

// "trusted", "limited" or "deny" for one certificate's entries.
std::string trustValue(const std::vector<TrustSettingsEntry>& entries);

std::optional<AdminTrustMap> adminTrustSettings(const AdminTrustSource& source,
                                                contracts::AppLogger& logger);

}  // namespace zorvan::auditcore
