// The verified rule catalogs the scan service holds: the installed one (applied by a worker and
// cached on disk) and a pending one (downloaded and verified, not yet applied).
//
// The cache file is kCacheFileName in the data folder and holds exactly the installed catalog's
// envelope. Making a store loads it:
//   - opened read-only without following a final symbolic link and without blocking; a missing
//     file is silent, any other open error logs "rules.cache_failed" with "code" (the errno);
//   - it must be a regular file of the effective user of at most kMaxEnvelopeBytes bytes and must
//     verify; otherwise "rules.cache_failed" without metrics;
//   - it is installed ("rules.cached") only when newer than the built-in version, else ignored
//     silently.
// The store never fails; every problem is an event on its logger and leaves the slot empty.
//
// Which catalog a scan sends: pending, else installed (sent()). The version under which findings
// are recorded: installed, else built-in (ruleVersion()); a pending catalog never counts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "auditcore/SignedRuleCatalog.h"
#include "contracts/AppLogger.h"

namespace zorvan::auditcore {

class RuleStore {
 public:
  static constexpr std::string_view kCacheFileName = "classification-v1.json";

  // The product identifier that catalogs must name is Product's.
  RuleStore(const std::filesystem::path& directory, contracts::AppLogger& logger,
            std::string publicKey, std::string builtIn);
  RuleStore(const std::filesystem::path& directory, contracts::AppLogger& logger,
            std::string publicKey, std::string builtIn, std::string productId);

  const std::filesystem::path& file() const { return m_file; }
  contracts::AppLogger& logger() const { return *m_logger; }
  const std::string& publicKey() const { return m_publicKey; }
  const std::string& builtIn() const { return m_builtIn; }
  const std::optional<SignedRuleCatalog>& installed() const { return m_installed; }
  const std::optional<SignedRuleCatalog>& pending() const { return m_pending; }

  // The catalog a scan sends: pending, else installed, else null.
  const SignedRuleCatalog* sent() const;
  // The version findings are recorded under: installed's, else the built-in one.
  const std::string& ruleVersion() const;
  // The version a download must be newer than to be staged: pending's, else installed's, else
  // the built-in one.
  const std::string& currentVersion() const;

  // Verifies downloaded or cached bytes with this store's key and product.
  base::Result<SignedRuleCatalog, SignedRuleCatalog::Error> verify(std::string_view bytes) const;

  // Makes `catalog` pending (replacing an older pending one) when it is newer than
  // currentVersion(); returns whether it was staged.
  bool stage(SignedRuleCatalog catalog);

  // The worker's "rules" answer after a validated scan. With nothing sent, returns none. When
  // the answer is absent or not exactly the sent catalog's version, returns `worker` and changes
  // nothing. When the sent catalog was pending, it becomes installed and the cache is written:
  // the folder is made (0700, parents included), must then be a directory of the effective user
  // (else "rules.cache_failed" with "code" 5), and the envelope replaces the file atomically
  // ("rules.installed" with "bytes"); a failure logs "rules.cache_failed" with the errno and keeps
  // the catalog installed in memory.
  std::optional<SignedRuleCatalog::Failure> accept(const std::optional<std::string>& workerRules);

  // A worker rejected the sent catalog: drops pending, else installed, in memory only (the cache
  // file stays). Returns false when neither was held.
  bool dropRejected();

 private:
  void loadCache();
  void writeCache(const SignedRuleCatalog& catalog);

  std::filesystem::path m_file;
  contracts::AppLogger* m_logger;
  std::string m_publicKey;
  std::string m_builtIn;
  std::string m_productId;
  std::optional<SignedRuleCatalog> m_installed;
  std::optional<SignedRuleCatalog> m_pending;
};

}  // namespace zorvan::auditcore
