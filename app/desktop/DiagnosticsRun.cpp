/*
 * Runs the headless diagnostics run through a single-use Run object. Its constructor settles the
 * document maker. operator() makes the scratch folder, scans, builds the document, removes the
 * folder and only then writes. A failure before any byte is written goes to failed(), which logs
 * the code and writes a fallback document for an empty snapshot. A stop seen at any checkpoint
 * goes to stopped() instead. RunControl is consulted through its token while scanning and through
 * beginWriting() right before output.
 */
#include "app/desktop/DiagnosticsRun.h"

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

#include "app/desktop/FailureCode.h"
#include "app/desktop/ScratchFolder.h"
#include "auditcore/AuditService.h"
#include "auditcore/Diagnostics.h"
#include "auditcore/ManagementOverview.h"
#include "base/Random.h"
#include "contracts/Product.h"

namespace zorvan::desktop {

namespace {

using auditcore::ScanResult;
using auditcore::Snapshot;
using contracts::Metrics;

class Run {
 public:
  explicit Run(const DiagnosticsRunSetup& setup) : m_setup(setup), m_log(setup.logger) {
    m_make = setup.makeDocument;
    // Without a maker in the setup, the default captures the logger's folder once, here, and calls
    // Diagnostics::make with no changes and deep false.
    if (!m_make) {
      m_make = [folder = m_log.logDirectory()](const Snapshot& snapshot,
                                               std::string_view installation) {
        return auditcore::Diagnostics::make(snapshot, {}, installation, false, folder);
      };
    }
  }

  int operator()() {
    auto folder =
        m_setup.temporaryRoot ? ScratchFolder::make(*m_setup.temporaryRoot) : ScratchFolder::make();
    m_log.event("diagnostics.start", {});
    // With no scratch folder nothing is scanned; the folder error's value is logged as the code
    // and the fallback is tried.
    if (!folder) return failed(folder.error().value());

    std::string document;
    std::optional<std::int64_t> failure;
    // Exceptions from the scan and from making the document are caught here, so the folder removal
    // below runs on every path; failureCode turns them into a number.
    try {
      auto scanned = scan(folder->path());
      if (!scanned) {
        failure = failureCode(scanned.error());
      } else if (!m_setup.control.token().stop_requested()) {
        document = documentOf(*scanned);
      }
    } catch (...) {
      failure = failureCode(std::current_exception());
    }
    // The folder goes before anything is written: a write can block on a slow reader until a quit
    // signal ends the process, and no way out may leave the folder behind.
    folder->remove();
    // Checked before the failure, so a stop wins even when the stopped scan also returned an
    // error, and no failure is logged then.
    if (m_setup.control.token().stop_requested()) return stopped();
    if (failure) return failed(*failure);
    return write(document);
  }

 private:
  base::Result<ScanResult, auditcore::ScanError> scan(const std::filesystem::path& folder) {
    // The service lives only for the scan, and its history only in memory: the one document
    // needs no baseline of earlier scans, and nothing of the run is left on disk.
    auditcore::AuditService::Options options;
    options.executable = m_setup.worker;
    options.directory = folder;
    options.throwawayHistory = true;
    auditcore::AuditService service(std::move(options), m_log);
    return service.scan(false, {}, "diagnostics", m_setup.control.token());
  }

  std::string documentOf(const ScanResult& result) {
    // The snapshot is dated now, not at the scan's start, and keeps the rule version the scan
    // reported.
    const Snapshot snapshot(result.probes, std::chrono::system_clock::now(), result.ruleVersion);
    Metrics visibility = auditcore::ManagementOverview(snapshot).visibility();
    // A copy of the overview's visibility, so the scan ID can be added to the logged metrics.
    visibility["scan"] = result.scanID;
    m_log.event("management.resolved", visibility);
    m_log.event("diagnostics.complete",
                {{"scan", result.scanID},
                 {"probes", static_cast<std::int64_t>(result.probes.size())},
                 {"partial", snapshot.partial() ? 1 : 0},
                 {"error", result.storageError ? 1 : 0}});
    // Flushed before the document is made, so the completion event is on disk even if making the
    // document throws.
    m_log.flush();
    return m_make(snapshot, result.installation);
  }

  int write(const std::string& document) {
    if (!m_setup.control.beginWriting()) return stopped();
    const WriteOutcome outcome = writeDocument(m_setup.output, document);
    if (outcome.complete()) return kExitDocumentWritten;
    // Nothing went out, so a whole fallback can still follow; for example EPIPE on the first byte
    // is logged as the code, then the fallback is tried.
    if (outcome.written == 0) return failed(outcome.error.value());
    // Some bytes are already out: log only, since a fallback would be appended to a partial
    // document.
    logFailure(outcome.error.value());
    return kExitNoDocument;
  }

  // Also reached from write() when no byte went out; the fallback's own write is not logged, and
  // its result only picks the status.
  int failed(std::int64_t code) {
    logFailure(code);
    std::string fallback;
    try {
      const auto installation = base::randomUuid();
      if (!installation) return kExitNoDocument;
      const Snapshot empty({}, std::chrono::system_clock::now(), contracts::Product::ruleVersion());
      fallback = m_make(empty, *installation);
    } catch (...) {
      return kExitNoDocument;
    }
    if (!m_setup.control.beginWriting()) return stopped();
    return writeDocument(m_setup.output, fallback).complete() ? kExitDocumentWritten
                                                              : kExitNoDocument;
  }

  void logFailure(std::int64_t code) {
    m_log.event("diagnostics.failed", {{"code", code}});
    m_log.flush();
  }

  int stopped() {
    m_log.flush();
    // For example SIGTERM (15) gives 143.
    return kExitSignalBase + m_setup.control.stopSignal();
  }

  const DiagnosticsRunSetup& m_setup;
  contracts::AppLogger& m_log;
  DocumentMaker m_make;
};

}  // namespace

// Run keeps a reference to setup, so the logger, output and control must outlive this call.
int runDiagnostics(const DiagnosticsRunSetup& setup) { return Run(setup)(); }

}  // namespace zorvan::desktop
