// What the history store keeps of one row of an accepted probe, and the text form of a source's
// whole baseline (the body column of the history database's baseline table).
//
// The body is one compact JSON object that maps each entry key to an object with the keys
// "category", "kind", "state", "revision" (texts), "risk" (integer), "activity" (boolean) and
// "service" (text, left out when absent). Key order carries no meaning; encoding writes the
// entries in key order and their fields in the order above.
//
// Decoding is strict about what it needs and lenient about the rest: the top level must be an
// object of objects, the first six keys must be present with their types (a risk written as a
// whole number with a fraction or exponent is accepted; null is not), "service" may be missing
// or null (absent); unknown keys and their values are ignored; of repeated keys the last one
// counts. Text that is not JSON fails with DecodeError::kSyntax even when a shape error comes
// first; otherwise the first shape error in document order is reported, with a path such as
// "<key>.risk".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "auditcore/DecodeError.h"
#include "base/Result.h"

namespace zorvan::auditcore {

struct BaselineEntry {
  std::string category;
  std::string kind;
  std::string state;
  std::string revision;  // digest of the row's revision, name, info and vendor; empty for activity
  std::int64_t risk = 0;
  bool activity = false;
  std::optional<std::string> service;

  bool operator==(const BaselineEntry&) const = default;
};

// Entry key to entry; the map's order is the order in which baselines are compared.
using Baseline = std::map<std::string, BaselineEntry>;

std::string encodeBaseline(const Baseline& baseline);
base::Result<Baseline, DecodeError> decodeBaseline(std::string_view body);

}  // namespace zorvan::auditcore
