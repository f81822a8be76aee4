/*
 * Runs each audit-service call as a background task and hands the service's return value to the
 * caller's completion. Every task captures the raw service pointer and a copy of its arguments.
 * Only scan and refreshRules pass the caller's stop token through to the task, and from there to
 * the service call; record and clear ignore their token.
 */
#include "app/shell/viewmodel/AuditServiceBackend.h"

#include "contracts/Product.h"

namespace zorvan::shell {

AuditServiceBackend::AuditServiceBackend(std::unique_ptr<auditcore::AuditService> service)
    : m_service(std::move(service)) {}

AuditServiceBackend::~AuditServiceBackend() = default;

std::unique_ptr<AuditServiceBackend> AuditServiceBackend::makeDefault(
    contracts::AppLogger& logger) {
  // The service's first argument is left empty; the data folder and the logger are passed in.
  return std::make_unique<AuditServiceBackend>(std::make_unique<auditcore::AuditService>(
      std::nullopt, contracts::Product::dataDirectory(), logger));
}

void AuditServiceBackend::scan(bool deep, std::vector<std::string> sources, std::string reason,
                               std::stop_token stop, std::function<void(ScanOutcome)> done) {
  m_tasks.run(
      [service = m_service.get(), deep, sources = std::move(sources), reason = std::move(reason)](
          std::stop_token token) { return service->scan(deep, sources, reason, std::move(token)); },
      std::move(done), std::move(stop));
}

void AuditServiceBackend::record(std::vector<auditcore::Probe> probes, std::int64_t scanID,
                                 std::function<void(auditcore::ScanResult)> done) {
  // The scan number goes through unchanged; the model uses 0 for its activity records.
  m_tasks.run([service = m_service.get(), probes = std::move(probes),
               scanID](std::stop_token) { return service->record(probes, scanID); },
              std::move(done));
}

void AuditServiceBackend::refreshRules(bool manual, std::stop_token stop,
                                       std::function<void(bool staged)> done) {
  m_tasks.run([service = m_service.get(),
               manual](std::stop_token token) { return service->refreshRules(manual, token); },
              std::move(done), std::move(stop));
}

void AuditServiceBackend::clear(std::function<void(ClearOutcome)> done) {
  m_tasks.run([service = m_service.get()](std::stop_token) { return service->clear(); },
              std::move(done));
}

}  // namespace zorvan::shell
