// The headless diagnostics run: one scan of every probe in a throwaway data folder, and the
// diagnostics document on the output, also after a failure (then for an empty snapshot).
//
// In order:
//   1. a ScratchFolder under the temporary root; "diagnostics.start";
//   2. an AuditService over that folder (the worker beside the running executable unless one is
//      given) runs scan(deep false, every source, reason "diagnostics", the control's token);
//      no rule refresh, so the run reads no catalog cache and touches no history of the user's;
//   3. on a result R: the snapshot of R's probes as of now under R's rule version,
//      "management.resolved" (the overview's visibility + "scan"), "diagnostics.complete"
//      ("scan", "probes", "partial", "error"), a flush, the document (no changes, R's
//      installation, deep false, the logger's folder); the folder is removed, then the document
//      is written;
//   4. on a failure (no folder, a failed scan, a document that cannot be made, a write that put
//      out no byte): the folder removed, "diagnostics.failed" with "code" (see FailureCode.h), a
//      flush, and the fallback document: no probes, updated now, the product's built-in rule
//      version, a fresh upper-case UUID as installation.
// The document is written in full (see DocumentWriter.h); a write that was cut short after some
// bytes logs "diagnostics.failed" and writes nothing more, since a second document would be glued
// to the first one's remains.
//
// Result: the exit status. 0 when a whole document went out; 1 when none did (the fallback could
// not be made or written, or the first document was cut short); 128 + the signal when the control
// was stopped before writing began: the scan is stopped (its worker terminated), the folder
// removed, nothing written and no failure logged. The logger is flushed on every way out.
//
// Runs on the calling thread, which it blocks for the whole scan; touches no Qt object.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/desktop/DocumentWriter.h"
#include "app/desktop/RunControl.h"
#include "auditcore/Snapshot.h"
#include "contracts/AppLogger.h"

namespace zorvan::desktop {

// Makes the document of a snapshot for an installation identifier; may throw.
using DocumentMaker =
    std::function<std::string(const auditcore::Snapshot& snapshot, std::string_view installation)>;

struct DiagnosticsRunSetup {
  contracts::AppLogger& logger;  // AppLogger::shared() in the program
  OutputChannel& output;         // standard output in the program
  RunControl& control;
  // The worker; none: zorvan-core beside the running executable.
  std::optional<std::filesystem::path> worker;
  // Where the data folder is made; none: the system's temporary folder.
  std::optional<std::filesystem::path> temporaryRoot;
  // None: Diagnostics::make over the logger's folder, with no changes and deep false.
  DocumentMaker makeDocument;
};

inline constexpr int kExitDocumentWritten = 0;
inline constexpr int kExitNoDocument = 1;
inline constexpr int kExitSignalBase = 128;

int runDiagnostics(const DiagnosticsRunSetup& setup);

}  // namespace zorvan::desktop
