#pragma once

// The real ScanBackend (see ScanBackend.h): the audit service, whose calls block, each run on a
// thread of its own (BackgroundTasks) and finished on the main thread.
//
// The service serialises its calls itself, so a recording, a refresh or a clearing made during a
// scan waits on its thread for the scan to end. Destroying the backend stops the running calls
// (a scan terminates its worker), waits for their threads and only then destroys the service.
// Main thread only; needs the QCoreApplication.

#include <memory>

#include "app/shell/runtime/BackgroundTasks.h"
#include "app/shell/viewmodel/ScanBackend.h"
#include "auditcore/AuditService.h"

namespace zorvan::shell {

class AuditServiceBackend final : public ScanBackend {
 public:
  explicit AuditServiceBackend(std::unique_ptr<auditcore::AuditService> service);
  ~AuditServiceBackend() override;

  // The application's service: the worker beside the executable, the product's data folder, the
  // given logger. Touches no file.
  static std::unique_ptr<AuditServiceBackend> makeDefault(contracts::AppLogger& logger);

  void scan(bool deep, std::vector<std::string> sources, std::string reason, std::stop_token stop,
            std::function<void(ScanOutcome)> done) override;
  void record(std::vector<auditcore::Probe> probes, std::int64_t scanID,
              std::function<void(auditcore::ScanResult)> done) override;
  void refreshRules(bool manual, std::stop_token stop,
                    std::function<void(bool staged)> done) override;
  void clear(std::function<void(ClearOutcome)> done) override;

 private:
  // Declared first, so it is destroyed after the threads that use it have ended.
  std::unique_ptr<auditcore::AuditService> m_service;
  BackgroundTasks m_tasks;
};

}  // namespace zorvan::shell
