// The bounded reader of folders of property lists that the launch and preferences probes share.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// Reading stops (status "limit") once read + errors reaches this many files...
inline constexpr std::int64_t kMaxPlistFiles = 1000;
// ...or once this many bytes were read.
inline constexpr std::int64_t kMaxPlistBytes = 32 * 1024 * 1024;

// key: the folder's position in `folders` + "/" + file name; label: file name without ".plist".
using PlistVisit =
    std::function<void(const std::string& key, const std::string& label, const Dict& dict)>;

// For each folder (paths as they are on this host), in order: counts "paths_checked", lists the
// entries by name and reads every non-folder whose name ends in ".plist". A missing folder only
// counts "files_missing"; other listing and read errors go through readError; an undecodable
// file adds an error and "decode_failed". Every decoded file adds to `read` and `bytes` and is
// visited. Files are opened without following a final symbolic link.
// Ends "partial" when errors were met, "denied" when nothing was read and every error was a
// refused read.
void plistDirs(Probe& probe, const std::vector<std::string>& folders, const PlistVisit& visit);

}  // namespace zorvan::worker
