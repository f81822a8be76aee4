// Launch daemons and agents from their property lists, each program's code signature checked
// with codesign. Rows of kind "launchDaemon" / "launchAgent" in "extensions".
//
// Folders: /Library/LaunchDaemons (0), /Library/LaunchAgents (1) and ~/Library/LaunchAgents (2),
// read through plistDirs. A program is handed to codesign only when it is an absolute path in
// clean form, not on /Volumes/ or /net/, and a regular file on this host (a symbolic link is not
// followed); codesign gets the host's path of it as one argument, so nothing a shell would read.
// Three checks of 2 s each (under the scan deadline): display (team), strict verify, and for
// com.apple. labels the Apple anchor, which omits the item. They never touch the record's status
// or numbers, only counters. Once the scan deadline has passed, remaining files are skipped and
// the status is "timeout".
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/scan_context.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

inline constexpr auto kSignatureLimit = std::chrono::seconds(2);

// The team named on the last "TeamIdentifier=" line of `codesign -dv` output; "" for "not set".
std::string signingTeam(std::string_view codesignErr);

// True when collapsing "//", resolving "." and ".." and dropping a trailing "/" change nothing.
bool isCleanPath(std::string_view path);

// One launch property list: the row it makes, if any.
void launchItem(Probe& probe, const ScanContext& context, const std::string& key,
                const std::string& label, const Dict& plist);

// The task "launch".
void probeLaunch(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
