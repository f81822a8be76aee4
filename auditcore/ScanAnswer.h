// The worker's answer to a scan request, decoded and checked apart from the process that gave it:
// a pure function of the answer's bytes and of what the request asked for.
//
// decodeScanAnswer(bytes, scanID, sources, catalogSent) checks, in this order, and stops at the
// first failure:
//   - no array or object opens deeper than kMaxAnswerNesting levels (else DecodeError kSyntax).
//     This is checked on the bytes before anything is parsed, in one pass without allocating, so
//     deep nesting costs no memory however large the answer; the real answer needs a depth of
//     about six;
//   - only when a catalog was sent: an error object {"id": scanID, "error": {"code": -32602}} is
//     the worker's refusal of that catalog (catalogRejected);
//   - the bytes are JSON (else DecodeError kSyntax) holding a Response: "id", "jsonrpc", "result"
//     (an array of records that decode) and an optional "rules" (else the DecodeError);
//   - id = scanID, jsonrpc "2.0" and a non-empty result (else malformed);
//   - exactly the expected sources once each, every probe source when `sources` is empty
//     (sourceMismatch, with the expected and received counts);
//   - every record valid in the order received (Probe::isValid; invalidResult, with the row count
//     of the first invalid record and the records before it, already checked).
// A checked record's rows are sorted by risk, highest first (stable), and repeated ids are dropped
// (the first kept); the number dropped is reported per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "auditcore/DecodeError.h"
#include "auditcore/Probe.h"
#include "base/Result.h"

namespace zorvan::auditcore {

// The deepest nesting of arrays and objects an answer may have; the top-level object is level 1.
inline constexpr std::size_t kMaxAnswerNesting = 512;

struct ScanAnswer {
  std::vector<Probe> probes;
  std::vector<std::int64_t> duplicates;  // per record: rows dropped as repeated ids
  std::optional<std::string> rules;      // the catalog version the worker applied
};

struct ScanAnswerError {
  enum class Kind { catalogRejected, decode, malformed, sourceMismatch, invalidResult };

  Kind kind = Kind::malformed;
  DecodeError decode;        // decode: where decoding stopped
  std::size_t expected = 0;  // sourceMismatch: the sources asked for
  std::size_t received = 0;  // sourceMismatch: the records received
  std::size_t rows = 0;      // invalidResult: the rows of the first invalid record
  ScanAnswer checked;        // invalidResult: the records before it
};

base::Result<ScanAnswer, ScanAnswerError> decodeScanAnswer(std::string_view bytes,
                                                           std::int64_t scanID,
                                                           std::span<const std::string> sources,
                                                           bool catalogSent);

}  // namespace zorvan::auditcore
