// The number a failed headless run logs as "code" in "diagnostics.failed": the integer code of
// the error in its platform error-object form.
//   - AuditFailure: the case's position (code()), so a worker exit status of 7 gives 0;
//   - DecodeError: its code (the JSON library's error number);
//   - a platform error (std::error_code, std::system_error): its value (an errno);
//   - a JSON library exception: its id, as DecodeError numbers them;
//   - an allocation failure: ENOMEM; any other exception: EIO.
#pragma once

#include <cstdint>
#include <exception>

#include "auditcore/AuditService.h"

namespace zorvan::desktop {

std::int64_t failureCode(const auditcore::ScanError& error);
std::int64_t failureCode(const std::exception_ptr& error);

}  // namespace zorvan::desktop
