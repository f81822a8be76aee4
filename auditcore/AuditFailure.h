// The audit core's own errors. Platform errors (decoding, file, process, pipe, network) are never
// wrapped into one; they reach callers unchanged.
//
// The cases carry no message. code() is the case's position in the declaration (what an error
// object reports); logCode() is the number the scan service logs: the exit status for `worker`,
// code() otherwise. The type deliberately has no equality: callers look at the case and payload.
#pragma once

#include <cstdint>

#include "protocol/Wire.h"

namespace zorvan::auditcore {

class AuditFailure {
 public:
  enum class Case : std::int32_t {
    worker = 0,         // the worker exited with a status other than 0
    database = 1,       // a statement, the opening or a transaction step of the database failed
    malformed = 2,      // the answer failed a check, or a record to store is invalid
    missingWorker = 3,  // the worker file is not an executable file
    oversize = 4,       // the worker wrote more than kMaxWorkerOutput bytes
  };

  static constexpr auto kMaxWorkerOutput = static_cast<std::int64_t>(protocol::kMaxAnswerBytes);

  static AuditFailure worker(std::int32_t exitStatus) { return {Case::worker, exitStatus}; }
  static AuditFailure database(std::int32_t resultCode) { return {Case::database, resultCode}; }
  static AuditFailure malformed() { return {Case::malformed, 0}; }
  static AuditFailure missingWorker() { return {Case::missingWorker, 0}; }
  static AuditFailure oversize() { return {Case::oversize, 0}; }

  Case kind() const { return m_case; }
  // The worker's exit status for `worker`, the SQLite result code for `database`, else 0.
  std::int32_t payload() const { return m_payload; }
  std::int32_t code() const { return static_cast<std::int32_t>(m_case); }
  std::int32_t logCode() const { return m_case == Case::worker ? m_payload : code(); }

 private:
  AuditFailure(Case kind, std::int32_t payload) : m_case(kind), m_payload(payload) {}

  Case m_case;
  std::int32_t m_payload;
};

}  // namespace zorvan::auditcore
