#include "auditcore/AuditService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "auditcore/ScanAnswer.h"
#include "auditcore/ScanRequest.h"
#include "auditcore/WorkerProcess.h"
#include "contracts/Product.h"
#include "contracts/ResourceBundle.h"
#include "contracts/UserHome.h"
#include "protocol/Vocabulary.h"

namespace zorvan::auditcore {

namespace {

using contracts::Metrics;

std::filesystem::path defaultExecutable() {
  const auto running = contracts::runningExecutable();
  if (!running) return {};
  return running->parent_path() / AuditService::kWorkerName;
}

bool isExecutableFile(const std::filesystem::path& file) {
  if (!file.is_absolute()) return false;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return ::faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) == 0;
}

std::int64_t historyErrorCode(const HistoryError& error) {
  return std::visit(
      [](const auto& e) -> std::int64_t {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, AuditFailure>) {
          return e.kind() == AuditFailure::Case::database ? e.payload() : e.logCode();
        } else if constexpr (std::is_same_v<E, DecodeError>) {
          return e.code;
        } else {
          return e.value();
        }
      },
      error);
}

AuditService::Options makeOptions(std::optional<std::filesystem::path> executable,
                                  std::filesystem::path directory) {
  AuditService::Options options;
  options.executable = std::move(executable);
  options.directory = std::move(directory);
  return options;
}

// The "probe.<source>.<status>" event of a checked record.
void logProbe(contracts::AppLogger& logger, const Probe& probe, std::int64_t duplicates,
              std::int64_t scanID) {
  Metrics metrics;
  for (const auto& [name, value] : probe.diagnostics()) metrics[name] = value;
  metrics["scan"] = scanID;
  metrics["duplicates"] = duplicates;
  logger.event("probe." + lowercased(probe.source) + "." + probe.status, metrics);
}

void logProbes(contracts::AppLogger& logger, const ScanAnswer& answer, std::int64_t scanID) {
  for (std::size_t i = 0; i < answer.probes.size(); ++i) {
    logProbe(logger, answer.probes[i], answer.duplicates[i], scanID);
  }
}

}  // namespace

AuditService::AuditService(std::optional<std::filesystem::path> executable,
                           std::filesystem::path directory, contracts::AppLogger& logger)
    : AuditService(makeOptions(std::move(executable), std::move(directory)), logger) {}

AuditService::AuditService(Options options, contracts::AppLogger& logger)
    : m_options(std::move(options)),
      m_logger(logger),
      m_executable(m_options.executable ? *m_options.executable : defaultExecutable()) {
  if (!m_options.adminTrust) m_options.adminTrust = std::make_shared<SystemTrustStoreSource>();
  if (!m_options.wallClock) m_options.wallClock = [] { return std::chrono::system_clock::now(); };
  if (!m_options.bootClock) m_options.bootClock = [] { return BootClock::now(); };
}

AuditService::~AuditService() = default;

bool AuditService::enter(std::stop_token stop) {
  std::unique_lock lock(m_gateMutex);
  if (!m_gateFree.wait(lock, stop, [this] { return !m_busy; })) return false;
  m_busy = true;
  return true;
}

void AuditService::leave() {
  {
    std::lock_guard lock(m_gateMutex);
    m_busy = false;
  }
  m_gateFree.notify_all();
}

RuleStore& AuditService::rules() {
  if (!m_rules) {
    // Product's facts are loaded only when the options leave one of them out.
    m_rules.emplace(
        m_options.directory, m_logger,
        m_options.rulePublicKey ? *m_options.rulePublicKey : contracts::Product::rulePublicKey(),
        m_options.builtInRuleVersion ? *m_options.builtInRuleVersion
                                     : contracts::Product::ruleVersion(),
        m_options.productId ? *m_options.productId : contracts::Product::id());
  }
  return *m_rules;
}

base::Result<ScanResult, ScanError> AuditService::scan(bool deep, std::vector<std::string> sources,
                                                       std::string_view reason,
                                                       std::stop_token stop) {
  using Scanned = base::Result<ScanResult, ScanError>;
  Turn turn(*this, stop);
  if (!turn.entered() || stop.stop_requested()) return Scanned::failure(ScanCancelled{});

  if (rules().pending()) sources.clear();
  for (;;) {
    const std::int64_t scanID = ++m_count;
    auto run = runWorker(scanID, deep, sources, reason, stop);
    if (run) return std::move(*run);

    if (std::holds_alternative<CatalogRejected>(run.error())) {
      if (!rules().dropRejected()) return Scanned::failure(AuditFailure::malformed());
      rules().logger().event("rules.rejected", {});
      sources.clear();
      continue;
    }
    if (stop.stop_requested()) return Scanned::failure(ScanCancelled{});

    const ScanError error = std::visit(
        [](const auto& e) -> ScanError {
          if constexpr (std::is_same_v<std::decay_t<decltype(e)>, CatalogRejected>) {
            return AuditFailure::malformed();  // handled above; keeps the visit total
          } else {
            return e;
          }
        },
        run.error());
    logFailure(error, scanID);
    return Scanned::failure(error);
  }
}

void AuditService::logFailure(const ScanError& error, std::int64_t scanID) {
  std::string word = "io";
  std::int64_t code = 0;
  if (const auto* failure = std::get_if<AuditFailure>(&error)) {
    code = failure->logCode();
    switch (failure->kind()) {
      case AuditFailure::Case::worker:
        word = "worker";
        break;
      case AuditFailure::Case::malformed:
        word = "rpc";
        break;
      case AuditFailure::Case::missingWorker:
        word = "missing_worker";
        break;
      case AuditFailure::Case::oversize:
        word = "oversize";
        break;
      case AuditFailure::Case::database:
        break;
    }
  } else if (const auto* decoding = std::get_if<DecodeError>(&error)) {
    word = "decode";
    code = decoding->code;
  } else if (const auto* platform = std::get_if<std::error_code>(&error)) {
    code = platform->value();
  } else {
    return;  // a cancellation is not a failure
  }
  m_logger.event("scan.failed." + word, {{"scan", scanID}, {"code", code}});
}

base::Result<ScanResult, AuditService::RunError> AuditService::runWorker(
    std::int64_t scanID, bool deep, const std::vector<std::string>& sources,
    std::string_view reason, const std::stop_token& stop) {
  using Run = base::Result<ScanResult, RunError>;
  const auto start = m_options.bootClock();
  m_logger.event("scan.begin." + std::string(reason),
                 {{"scan", scanID},
                  {"deep", deep ? 1 : 0},
                  {"sources", static_cast<std::int64_t>(sources.size())}});
  if (!isExecutableFile(m_executable)) return Run::failure(AuditFailure::missingWorker());

  const bool catalogSent = rules().sent() != nullptr;
  const std::string request = requestFor(scanID, deep, sources);
  if (stop.stop_requested()) return Run::failure(ScanCancelled{});
  auto output = runProcess(request, stop);
  if (!output) return Run::failure(output.error());
  if (stop.stop_requested()) return Run::failure(ScanCancelled{});
  auto answer = classifyAnswer(*output, scanID, sources, catalogSent);
  if (!answer) return Run::failure(answer.error());

  const std::vector<Probe>& probes = answer->probes;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(m_options.bootClock() - start);
  m_logger.event("scan.decoded", {{"scan", scanID},
                                  {"bytes", static_cast<std::int64_t>(output->size())},
                                  {"probes", static_cast<std::int64_t>(probes.size())},
                                  {"elapsed_ms", static_cast<std::int64_t>(elapsed.count())}});
  if (stop.stop_requested()) return Run::failure(ScanCancelled{});

  if (rules().accept(answer->rules)) return Run::failure(CatalogRejected{});
  return recordHeld(probes, scanID);
}

std::string AuditService::requestFor(std::int64_t scanID, bool deep,
                                     const std::vector<std::string>& sources) {
  const SignedRuleCatalog* sent = rules().sent();
  const std::optional<std::string> payload =
      sent != nullptr ? std::optional<std::string>(sent->payload()) : std::nullopt;
  std::optional<AdminTrustMap> trust;
  const bool certificates =
      sources.empty() || std::find(sources.begin(), sources.end(), "certificates") != sources.end();
  if (certificates) {
    contracts::AppLogger& trustLogger =
        m_options.trustLogger ? *m_options.trustLogger : contracts::AppLogger::shared();
    trust = adminTrustSettings(*m_options.adminTrust, trustLogger);
  }
  return scanRequest(scanID, deep, sources, payload, trust);
}

base::Result<std::string, AuditService::RunError> AuditService::runProcess(
    const std::string& request, const std::stop_token& stop) {
  using Output = base::Result<std::string, RunError>;
  WorkerProcess::Options launch;
  launch.executable = m_executable;
  launch.home = m_options.home ? *m_options.home : contracts::userHomeDirectory().string();
  launch.timeout = m_options.workerTimeout;
  launch.grace = m_options.workerGrace;
  launch.outputLimit = static_cast<std::size_t>(AuditFailure::kMaxWorkerOutput);
  auto ran = WorkerProcess::run(launch, request, stop);
  if (!ran) return Output::failure(ran.error());
  WorkerProcess::Outcome& outcome = *ran;
  switch (outcome.kind) {
    case WorkerProcess::Outcome::Kind::stopped:
      return Output::failure(ScanCancelled{});
    case WorkerProcess::Outcome::Kind::failed:
      return Output::failure(outcome.error);
    case WorkerProcess::Outcome::Kind::oversize:
      return Output::failure(AuditFailure::oversize());
    case WorkerProcess::Outcome::Kind::finished:
      break;
  }
  if (stop.stop_requested()) return Output::failure(ScanCancelled{});
  if (outcome.status != 0) return Output::failure(AuditFailure::worker(outcome.status));
  return std::move(outcome.output);
}

base::Result<ScanAnswer, AuditService::RunError> AuditService::classifyAnswer(
    const std::string& output, std::int64_t scanID, const std::vector<std::string>& sources,
    bool catalogSent) {
  using Answer = base::Result<ScanAnswer, RunError>;
  auto answer = decodeScanAnswer(output, scanID, sources, catalogSent);
  if (answer) {
    logProbes(m_logger, *answer, scanID);
    return std::move(*answer);
  }
  const ScanAnswerError& error = answer.error();
  switch (error.kind) {
    case ScanAnswerError::Kind::catalogRejected:
      return Answer::failure(CatalogRejected{});
    case ScanAnswerError::Kind::decode:
      return Answer::failure(error.decode);
    case ScanAnswerError::Kind::malformed:
      break;
    case ScanAnswerError::Kind::sourceMismatch:
      m_logger.event("scan.source_mismatch",
                     {{"scan", scanID},
                      {"expected", static_cast<std::int64_t>(error.expected)},
                      {"received", static_cast<std::int64_t>(error.received)}});
      break;
    case ScanAnswerError::Kind::invalidResult:
      logProbes(m_logger, error.checked, scanID);
      m_logger.event("scan.invalid_result",
                     {{"scan", scanID}, {"rows", static_cast<std::int64_t>(error.rows)}});
      break;
  }
  return Answer::failure(AuditFailure::malformed());
}

ScanResult AuditService::record(const std::vector<Probe>& probes, std::int64_t scanID) {
  Turn turn(*this, {});
  return recordHeld(probes, scanID);
}

ScanResult AuditService::recordHeld(const std::vector<Probe>& probes, std::int64_t scanID) {
  ScanResult result;
  result.ruleVersion = rules().ruleVersion();
  result.scanID = scanID;
  result.probes = probes;
  const auto failed = [&](const HistoryError& error) {
    m_logger.event("history.failed", {{"scan", scanID}, {"code", historyErrorCode(error)}});
    result.storageError = true;
    return std::move(result);
  };

  if (!m_history) {
    auto opened = openHistory();
    if (!opened) return failed(opened.error());
    m_history.emplace(std::move(*opened));
  }
  auto changes = m_history->record(probes, m_options.wallClock(), result.ruleVersion);
  if (!changes) return failed(changes.error());
  // Already replaced by the call; said once so that a damaged file does not pass unseen.
  for (const UnreadableBaseline& unreadable : m_history->unreadableBaselines()) {
    m_logger.event("history.baseline_unreadable",
                   {{"scan", scanID}, {"code", unreadable.error.code}});
  }
  auto events = m_history->events();
  if (!events) return failed(events.error());

  m_logger.event("history.commit",
                 {{"scan", scanID},
                  {"events", static_cast<std::int64_t>(events->size())},
                  {"new", static_cast<std::int64_t>(changes->size())},
                  {"rule_rebaselines", m_history->ruleRebaselines()},
                  {"profile_baseline_held", m_history->protectedProfileBaseline() ? 1 : 0}});
  result.history = std::move(*events);
  result.changes = std::move(*changes);
  result.installation = m_history->installation();
  return result;
}

base::Result<std::monostate, HistoryError> AuditService::clear() {
  Turn turn(*this, {});
  if (!m_history) {
    auto opened = openHistory();
    if (!opened) return base::Result<std::monostate, HistoryError>::failure(opened.error());
    m_history.emplace(std::move(*opened));
  }
  return m_history->clear();
}

}  // namespace zorvan::auditcore
