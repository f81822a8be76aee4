#include "worker/coreworker/audit/system/plist_dirs.h"

#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/files.h"
#include "worker/coreworker/audit/system/dir_list.h"

namespace zorvan::worker {

namespace {

constexpr std::string_view kSuffix = ".plist";

// Returns false once a cap is reached: the caller stops reading altogether.
bool readFolder(Probe& probe, const std::string& folder, std::size_t number,
                const PlistVisit& visit) {
  probe.count("paths_checked");
  auto listing = listFolder(folder);
  if (!listing) {
    if (listing.error() == FileError::notExist) {
      probe.count("files_missing");
    } else {
      readError(probe, listing.error());
    }
    return true;
  }
  for (const DirEntry& entry : *listing) {
    if (entry.isFolder || !entry.name.ends_with(kSuffix)) continue;
    if (probe.read + probe.errors >= kMaxPlistFiles || probe.bytes >= kMaxPlistBytes) {
      probe.status = Status::limit;
      return false;
    }
    probe.count("files_checked");
    auto bytes = readFile(folder + "/" + entry.name);
    if (!bytes) {
      readError(probe, bytes.error());
      continue;
    }
    probe.bytes += static_cast<std::int64_t>(bytes->size());
    auto dict = decode(*bytes);
    if (!dict) {
      ++probe.errors;
      probe.count("decode_failed");
      continue;
    }
    ++probe.read;
    const std::string label = entry.name.substr(0, entry.name.size() - kSuffix.size());
    visit(std::to_string(number) + "/" + entry.name, label, *dict);
  }
  return true;
}

}  // namespace

void plistDirs(Probe& probe, const std::vector<std::string>& folders, const PlistVisit& visit) {
  for (std::size_t number = 0; number < folders.size(); ++number) {
    if (!readFolder(probe, folders[number], number, visit)) break;
  }
  if (probe.errors > 0 && probe.status == Status::ok) {
    probe.status = Status::partial;
    const auto denied = probe.counters.find("read_denied");
    if (probe.read == 0 && denied != probe.counters.end() && denied->second == probe.errors) {
      probe.status = Status::denied;
    }
  }
}

}  // namespace zorvan::worker
