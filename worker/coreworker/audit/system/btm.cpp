#include "worker/coreworker/audit/system/btm.h"

#include <re2/re2.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "worker/coreworker/audit/model/command.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {

namespace {

re2::StringPiece piece(std::string_view text) { return {text.data(), text.size()}; }

std::vector<std::string_view> splitItems(std::string_view text) {
  // An item starts at a "#12:" line or at its "UUID:" line; the dump prints both forms.
  static const RE2 kBoundary(R"((?m)^\s*#\d+:?\s*$|(?m)^\s*UUID:)");
  std::vector<std::string_view> items;
  re2::StringPiece match;
  std::size_t from = 0;
  while (from <= text.size() &&
         kBoundary.Match(piece(text), from, text.size(), RE2::UNANCHORED, &match, 1)) {
    const auto at = static_cast<std::size_t>(match.data() - text.data());
    items.push_back(text.substr(from, at - from));
    // An empty match cannot happen (every alternative consumes a character), but never loop.
    from = at + std::max<std::size_t>(match.size(), 1);
  }
  if (from <= text.size()) items.push_back(text.substr(from));
  return items;
}

std::map<std::string, std::string> fields(std::string_view item) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < item.size()) {
    auto end = item.find('\n', start);
    if (end == std::string_view::npos) end = item.size();
    const std::string_view line = item.substr(start, end - start);
    start = end + 1;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    out[std::string(trimAsciiSpace(line.substr(0, colon)))] =
        std::string(trimAsciiSpace(line.substr(colon + 1)));
  }
  return out;
}

std::string field(const std::map<std::string, std::string>& item, const std::string& name) {
  const auto found = item.find(name);
  return found == item.end() ? std::string() : found->second;
}

std::string stateOf(std::string_view disposition) {
  static const RE2 kLocked(R"(\b(managed|forced)\b)");
  const std::string text = asciiLower(disposition);
  if (text.find("disabled") != std::string::npos) return "inactive";
  if (RE2::PartialMatch(text, kLocked) && text.find("not managed") == std::string::npos) {
    return "locked";
  }
  if (text.find("enabled") != std::string::npos) return "active";
  return "unknown";
}

}  // namespace

void parseBtm(Probe& probe, const Rules& rules, std::string_view text) {
  if (probe.status != Status::ok) return;
  bool anyDisposition = false;
  for (const std::string_view chunk : splitItems(text)) {
    const auto item = fields(chunk);
    const std::string disposition = field(item, "Disposition");
    if (!disposition.empty()) {
      anyDisposition = true;
      probe.count("btm_parsed");
    }
    const std::string state = stateOf(disposition);
    std::string identifier = field(item, "Identifier");
    if (identifier.empty()) identifier = field(item, "Name");
    const std::string type = field(item, "Type");
    const bool launchItem = asciiLower(type).find("launch") != std::string::npos;
    if (identifier.empty() || !(state == "locked" || state == "inactive" || launchItem)) continue;
    const std::string team = field(item, "Team Identifier");
    probe.add({.category = "extensions",
               .kind = "background",
               .key = identifier,
               .name = base(identifier),
               .state = state,
               .info = type,
               .vendor = rules.vendor(identifier, team),
               .risk = state == "locked" ? 2 : 0});
    rules.annotateTeam(probe, team);
  }
  if (!anyDisposition && text.find("0 items") == std::string_view::npos) probe.invalid();
}

void probeBtm(Probe& probe, const ScanContext& context) {
  const std::string out =
      cmd(probe, context.host, context.deadline, "/usr/bin/sfltool", {"dumpbtm"});
  parseBtm(probe, context.rules, out);
}

}  // namespace zorvan::worker
