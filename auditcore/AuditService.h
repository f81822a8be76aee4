// The audit core's single entry point for everything that touches the worker, the history store
// and the rule catalog: scans, rule refreshes, recordings of management activity and clearing.
//
// Serial execution: the operations of one instance are served one at a time, whatever the number
// of calling threads (each call runs on its caller's thread while it holds the service). A scan
// holds the service from its first check to the recorded result, so a record(), clear() or
// refreshRules() made meanwhile waits for it; a refresh holds the service only to start and to
// finish, and its download runs while the service serves other calls. A scan that is cancelled
// while it waits for the service returns without running.
//
// scan(deep, sources, reason, stop):
//   - a staged catalog widens the scan to every source; every worker run takes the next scan
//     number (the first is 1; numbers are never given back);
//   - the request is {"jsonrpc":"2.0","method":"scan","id":<number>,"params":{"deep","sources",
//     "rules" (base64 of the staged, else installed catalog's payload, when one is held),
//     "adminTrust" (when the sources are empty or name "certificates" and the trust settings
//     could be read)}} as compact JSON;
//   - the worker runs as WorkerProcess describes (exact environment HOME and LANG=C, standard
//     error to /dev/null, output capped at AuditFailure::kMaxWorkerOutput, watchdog at
//     workerTimeout); stopping `stop` terminates it;
//   - the answer must pass decodeScanAnswer (ScanAnswer.h); a source mismatch logs
//     "scan.source_mismatch", an invalid record "scan.invalid_result" after the events of the
//     records before it;
//   - a worker that rejects the sent catalog (-32602 with the scan's id) or applies another
//     version drops the staged catalog, else the installed one, in memory only ("rules.rejected"),
//     and the scan runs again over all sources under a new number; with both rejected there are
//     two repeats;
//   - otherwise the staged catalog, if sent and applied, becomes installed, and the probes are
//     recorded (record()).
//   Failures: AuditFailure worker (a non-zero exit status, also after the watchdog: the
//   signal's number), malformed, missingWorker, oversize; DecodeError for an answer that is not a
//   Response (an error object included); std::error_code for launch, pipe and I/O errors;
//   ScanCancelled when `stop` was requested (no "scan.failed" event). Every other failure logs
//   "scan.failed.<worker|rpc|missing_worker|oversize|decode|io>" with "scan" and "code".
//
// The watchdog also holds when a descendant of the worker keeps its output open or the
// worker ignores SIGTERM: the reads and waits are polls bounded by the deadline; SIGTERM goes to
// the worker's process group at workerTimeout, SIGKILL at workerTimeout + workerGrace, and the
// run ends as a worker failure no later than workerTimeout + 2 × workerGrace.
//
// record(probes, scanID) never fails: a history that cannot be opened, written or read gives a
// ScanResult with storageError set ("history.failed" with the SQLite result code), and the
// opening is tried again at the next call. A stored baseline that cannot be read is replaced by
// the recording (History::record) and logged as "history.baseline_unreadable" with "scan" and
// the decoding error's "code", once per source. clear() returns the history's error.
//
// refreshRules(manual, stop): the once-a-day catalog download (see RuleRefresh); true when a newer
// catalog was staged.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "auditcore/AdminTrust.h"
#include "auditcore/AuditFailure.h"
#include "auditcore/BootClock.h"
#include "auditcore/CatalogFetcher.h"
#include "auditcore/DecodeError.h"
#include "auditcore/History.h"
#include "auditcore/Probe.h"
#include "auditcore/RuleRefresh.h"
#include "auditcore/RuleStore.h"
#include "auditcore/ScanAnswer.h"
#include "auditcore/ScanResult.h"
#include "auditcore/Text.h"
#include "base/Result.h"
#include "contracts/AppLogger.h"

namespace zorvan::auditcore {

// The scan was cancelled by its caller.
struct ScanCancelled {
  bool operator==(const ScanCancelled&) const = default;
};

using ScanError = std::variant<AuditFailure, DecodeError, std::error_code, ScanCancelled>;

class AuditService {
 public:
  static constexpr std::string_view kWorkerName = "zorvan-core";

  struct Options {
    // The worker program; none: kWorkerName beside the running executable.
    std::optional<std::filesystem::path> executable;
    // The data folder: the history database and the cached catalog.
    std::filesystem::path directory;
    std::function<TimePoint()> wallClock = [] { return std::chrono::system_clock::now(); };
    std::function<BootClock::time_point()> bootClock = [] { return BootClock::now(); };
    // None: the product's website over HTTPS, made at the first refresh.
    std::shared_ptr<CatalogFetcher> fetcher;
    // None: the system trust store.
    std::shared_ptr<const AdminTrustSource> adminTrust;
    // Where "trust.read_failed" goes; none: AppLogger::shared().
    contracts::AppLogger* trustLogger = nullptr;
    // The rule store's key, built-in version and product; none: Product's.
    std::optional<std::string> rulePublicKey;
    std::optional<std::string> builtInRuleVersion;
    std::optional<std::string> productId;
    // The worker's HOME; none: the current user's home folder.
    std::optional<std::string> home;
    // A history that lives for this service only (the headless run), in memory: nothing of it
    // reaches the data folder.
    bool throwawayHistory = false;
    std::chrono::milliseconds workerTimeout{35'000};
    std::chrono::milliseconds workerGrace{2'000};
  };

  // Touches no file: the history and the rule store are made at first need.
  AuditService(std::optional<std::filesystem::path> executable, std::filesystem::path directory,
               contracts::AppLogger& logger);
  AuditService(Options options, contracts::AppLogger& logger);
  ~AuditService();

  AuditService(const AuditService&) = delete;
  AuditService& operator=(const AuditService&) = delete;

  base::Result<ScanResult, ScanError> scan(bool deep, std::vector<std::string> sources,
                                           std::string_view reason, std::stop_token stop = {});
  bool refreshRules(bool manual, std::stop_token stop = {});
  ScanResult record(const std::vector<Probe>& probes, std::int64_t scanID);
  base::Result<std::monostate, HistoryError> clear();

 private:
  struct CatalogRejected {};
  using RunError =
      std::variant<AuditFailure, DecodeError, std::error_code, ScanCancelled, CatalogRejected>;
  // Holds the service for one operation (or one half of a refresh).
  class Turn {
   public:
    Turn(AuditService& service, std::stop_token stop)
        : m_service(service), m_entered(service.enter(std::move(stop))) {}
    ~Turn() {
      if (m_entered) m_service.leave();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    bool entered() const { return m_entered; }

   private:
    AuditService& m_service;
    const bool m_entered;
  };

  bool enter(std::stop_token stop);
  void leave();

  RuleStore& rules();
  // One worker run: the request, the process, the answer's classification, the recording.
  base::Result<ScanResult, RunError> runWorker(std::int64_t scanID, bool deep,
                                               const std::vector<std::string>& sources,
                                               std::string_view reason,
                                               const std::stop_token& stop);
  std::string requestFor(std::int64_t scanID, bool deep, const std::vector<std::string>& sources);
  // The worker's output, or why there is none to read.
  base::Result<std::string, RunError> runProcess(const std::string& request,
                                                 const std::stop_token& stop);
  // The checked answer (its records logged), or the failure the answer stands for.
  base::Result<ScanAnswer, RunError> classifyAnswer(const std::string& output, std::int64_t scanID,
                                                    const std::vector<std::string>& sources,
                                                    bool catalogSent);
  // record() for a caller that already holds the service.
  ScanResult recordHeld(const std::vector<Probe>& probes, std::int64_t scanID);
  void logFailure(const ScanError& error, std::int64_t scanID);
  base::Result<History, HistoryError> openHistory() const {
    return m_options.throwawayHistory ? History::openInMemory()
                                      : History::open(m_options.directory);
  }

  Options m_options;
  contracts::AppLogger& m_logger;
  std::filesystem::path m_executable;

  std::mutex m_gateMutex;
  std::condition_variable_any m_gateFree;
  bool m_busy = false;

  // Touched only while holding the service.
  std::optional<History> m_history;
  std::int64_t m_count = 0;
  std::optional<RuleStore> m_rules;
  RuleRefresh m_refresh;
};

}  // namespace zorvan::auditcore
