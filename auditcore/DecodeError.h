// The failure of decoding a record from JSON. It is the platform's decoding error, not an
// AuditFailure: callers pass it on unchanged and log its code.
//
// Codes are those of the JSON library's own exceptions, so a decoding failure reports the same
// number whether it came from a syntax error in the text or from a record's shape.
#pragma once

#include <string>

namespace zorvan::auditcore {

struct DecodeError {
  static constexpr int kSyntax = 101;        // the text is not JSON
  static constexpr int kTypeMismatch = 302;  // a value of the wrong type, or null where required
  static constexpr int kKeyNotFound = 403;   // a required key is missing

  int code = kSyntax;
  std::string path;  // where decoding stopped, e.g. "rows[2].risk"; empty for the top level

  bool operator==(const DecodeError&) const = default;
};

}  // namespace zorvan::auditcore
