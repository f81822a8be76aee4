#include "worker/coreworker/audit/system/extensions.h"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "worker/coreworker/audit/model/command.h"
#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/files.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/system/value_text.h"

namespace zorvan::worker {

namespace {

re2::StringPiece piece(std::string_view text) { return {text.data(), text.size()}; }

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// The database spells states with underscores or blanks depending on the macOS release.
std::optional<std::string> databaseState(std::string_view raw) {
  const std::string state = asciiLower(raw);
  if (state == "activated_enabled" || state == "activated enabled" || state == "enabled") {
    return "active";
  }
  if (contains(state, "waiting")) return "pending";
  if (state == "activated_disabled" || state == "activated disabled" || state == "disabled" ||
      state == "inactive") {
    return "inactive";
  }
  return std::nullopt;
}

std::string listingState(std::string_view raw) {
  const std::string state = asciiLower(raw);
  if (state == "activated enabled") return "active";
  if (contains(state, "waiting")) return "pending";
  return "inactive";
}

}  // namespace

std::string extensionKind(std::string_view category) {
  const std::string text = asciiLower(category);
  if (contains(text, "network_extension") || contains(text, "networkextension")) return "network";
  if (contains(text, "endpoint_security") || contains(text, "endpointsecurity")) return "endpoint";
  return "systemExtension";
}

void extension(Probe& probe, const Rules& rules, std::string_view identifier, std::string_view team,
               std::string_view category, std::string_view state) {
  if (identifier.empty()) {
    ++probe.errors;
    return;
  }
  const std::string kind = extensionKind(category);
  int risk = 0;
  if (state == "active") risk = kind == "systemExtension" ? 1 : 2;
  probe.add({.category = "extensions",
             .kind = kind,
             .key = identifier,
             .name = identifier,
             .state = state,
             .info = team,
             .vendor = rules.vendor(identifier, team),
             .risk = risk});
  rules.annotateTeam(probe, team);
}

bool readExtensionDatabase(Probe& probe, const Rules& rules, const Dict& database) {
  const auto found = database.find("extensions");
  if (found == database.end()) return false;
  const Array* entries = found->second.as<Array>();
  if (entries == nullptr || entries->empty()) return false;

  // Rows, errors and the team counters all belong to this attempt: when the database is dropped
  // the listing starts from the same record the database started from.
  const std::size_t rowsBefore = probe.rows.size();
  const std::int64_t errorsBefore = probe.errors;
  const auto countersBefore = probe.counters;
  std::size_t made = 0;
  for (const Value& item : *entries) {
    const Dict* entry = item.as<Dict>();
    if (entry == nullptr) {
      ++probe.errors;
      continue;
    }
    const auto stateValue = entry->find("state");
    const auto state =
        databaseState(stateValue == entry->end() ? std::string() : textForm(stateValue->second));
    if (!state) {
      ++probe.errors;
      continue;
    }
    const std::string identifier = str(*entry, {"bundleID", "bundleIdentifier", "identifier"});
    const std::string team = str(*entry, {"teamID", "teamIdentifier"});
    const auto categories = entry->find("categories");
    const std::string category =
        categories == entry->end() ? std::string() : renderValue(categories->second);
    const std::size_t before = probe.rows.size();
    extension(probe, rules, identifier, team, category, *state);
    if (probe.rows.size() > before) ++made;
  }
  if (made == entries->size()) return true;
  probe.rows.resize(rowsBefore);
  probe.errors = errorsBefore;
  probe.counters = countersBefore;
  return false;
}

void parseExtensions(Probe& probe, const Rules& rules, std::string_view text) {
  if (probe.status != Status::ok) return;
  static const RE2 kEntry(R"((?:^|\s)([A-Z0-9]{10}|-)\s+([A-Za-z0-9_.-]+)\s+.*\[([^\]]+)\])");
  static const RE2 kCount(R"((?m)^\s*([0-9]+) extension)");

  const std::size_t rowsBefore = probe.rows.size();
  std::string category;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trimAsciiSpace(text.substr(start, end - start));
    start = end + 1;
    if (line.starts_with("---")) {
      category = std::string(line);
      continue;
    }
    std::string team;
    std::string identifier;
    std::string state;
    if (RE2::PartialMatch(piece(line), kEntry, &team, &identifier, &state)) {
      extension(probe, rules, identifier, team, category, listingState(state));
    }
  }

  const auto rows = static_cast<std::int64_t>(probe.rows.size() - rowsBefore);
  std::string digits;
  if (RE2::PartialMatch(piece(text), kCount, &digits)) {
    std::int64_t listed = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), listed);
    // A count too large for 64 bits is still a count that the rows cannot reach.
    if (parsed.ec != std::errc()) listed = std::numeric_limits<std::int64_t>::max();
    probe.counters["extensions_listed"] += listed;
    if (listed != rows) {
      probe.counters["unparsed"] += std::max<std::int64_t>(listed - rows, 0);
      ++probe.errors;
      probe.status = Status::partial;
    }
  } else if (rows == 0) {
    probe.invalid();
  }
}

void probeExtensions(Probe& probe, const ScanContext& context) {
  auto bytes = readFile(context.host.path("/Library/SystemExtensions/db.plist"));
  if (bytes) {
    auto database = decode(*bytes);
    if (database && readExtensionDatabase(probe, context.rules, *database)) {
      ++probe.read;
      probe.count("used_db");
      probe.bytes = static_cast<std::int64_t>(bytes->size());
      return;
    }
  }
  probe.count("system_database_unreadable");
  probe.count("used_cli");
  const std::string out =
      cmd(probe, context.host, context.deadline, "/usr/bin/systemextensionsctl", {"list"});
  parseExtensions(probe, context.rules, out);
}

}  // namespace zorvan::worker
