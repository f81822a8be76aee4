#pragma once

// The translated text table of checks, findings, panel and labels, read from "Audit.txt" in the
// resource bundle "Zorvan_ZorvanContracts".
//
// File format (UTF-8): lines end at a line feed, but a carriage return directly before the line
// feed joins the two into one character, so CRLF files read as one long line. Empty lines are
// skipped; the last line needs no line feed. A line is split at every "|" into fields; a line of
// exactly 13 fields stores the twelve texts (in AppLanguage::allCases() order) under the first;
// any other line is ignored, and a later line with the same key replaces an earlier one. Fields are
// taken as they stand: no trimming, no escaping, an empty field is an empty text. Splitting goes
// by user-perceived characters, so a "|" that forms one character with a neighbour (a combining
// mark after it, a prepended mark before it) is text, not a separator.
//
// A missing, unreadable or non-UTF-8 file is not an error: the table is empty and every lookup
// shows its key. There is no fallback to English: a stored empty text shows as empty.

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/AppLanguage.h"

namespace zorvan::contracts {

using AuditTable = std::map<std::string, std::array<std::string, AppLanguage::kCount>, std::less<>>;

class AuditStrings {
 public:
  // The shipped table, built once per process at the first use.
  static const AuditTable& values();
  // The stored text of `key` in `language`, also when empty; the key itself when not stored.
  static std::string text(std::string_view key, AppLanguage language);
  static std::string text(const AuditTable& table, std::string_view key, AppLanguage language);

  // The table of an already decoded text (any bytes are accepted; nothing is checked).
  static AuditTable parse(std::string_view text);
  // parse() of bytes that must be valid UTF-8, else the empty table.
  static AuditTable parseData(std::string_view bytes);
  // The table of a file; empty when there is none, it cannot be read or it is not UTF-8.
  static AuditTable load(const std::optional<std::filesystem::path>& file);

  AuditStrings() = delete;
};

bool isValidUtf8(std::string_view bytes);

}  // namespace zorvan::contracts
