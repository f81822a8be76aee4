#include "auditcore/ScanAnswer.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "auditcore/JsonFields.h"
#include "protocol/Wire.h"

namespace zorvan::auditcore {

namespace {

using Checked = base::Result<ScanAnswer, ScanAnswerError>;

Checked failed(ScanAnswerError::Kind kind) {
  ScanAnswerError error;
  error.kind = kind;
  return Checked::failure(std::move(error));
}

Checked failed(DecodeError decode) {
  ScanAnswerError error;
  error.kind = ScanAnswerError::Kind::decode;
  error.decode = std::move(decode);
  return Checked::failure(std::move(error));
}

// Whether no array or object of `text` opens deeper than `limit` levels; brackets inside strings do
// not count. Up to the first syntax error the count is the parser's own depth, and the parser
// stops there, so text that passes can never make the parser nest deeper than `limit`.
bool nestingWithin(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

bool isCatalogRejection(const nlohmann::json& answer, std::int64_t scanID) {
  if (!answer.is_object()) return false;
  const auto id = answer.find("id");
  const auto error = answer.find("error");
  if (id == answer.end() || error == answer.end() || !error->is_object()) return false;
  const auto code = error->find("code");
  std::int64_t idValue = 0;
  std::int64_t codeValue = 0;
  if (code == error->end() || !jsonToInt64(*id, idValue) || !jsonToInt64(*code, codeValue)) {
    return false;
  }
  return idValue == scanID && codeValue == protocol::kIncompatibleCatalog;
}

struct Response {
  std::int64_t id = 0;
  std::string jsonrpc;
  std::vector<Probe> result;
  std::optional<std::string> rules;
};

base::Result<Response, DecodeError> decodeResponse(const nlohmann::json& answer) {
  using Decoded = base::Result<Response, DecodeError>;
  Response response;
  JsonFields fields(answer, "");
  fields.required("id", response.id);
  fields.required("jsonrpc", response.jsonrpc);
  const nlohmann::json* result = fields.requiredArray("result");
  fields.optional("rules", response.rules);
  if (!fields.ok()) return Decoded::failure(*fields.error());

  response.result.reserve(result->size());
  for (std::size_t i = 0; i < result->size(); ++i) {
    auto probe = Probe::decode((*result)[i], "result[" + std::to_string(i) + "]");
    if (!probe) return Decoded::failure(probe.error());
    response.result.push_back(std::move(*probe));
  }
  return response;
}

// Sorts a valid record's rows by risk and drops repeated ids; returns how many were dropped.
std::int64_t settleRows(Probe& probe) {
  std::stable_sort(probe.rows.begin(), probe.rows.end(),
                   [](const Finding& a, const Finding& b) { return a.risk > b.risk; });
  std::set<std::string, std::less<>> seen;
  const auto before = probe.rows.size();
  std::erase_if(probe.rows, [&seen](const Finding& row) { return !seen.insert(row.id).second; });
  return static_cast<std::int64_t>(before - probe.rows.size());
}

}  // namespace

base::Result<ScanAnswer, ScanAnswerError> decodeScanAnswer(std::string_view bytes,
                                                           std::int64_t scanID,
                                                           std::span<const std::string> sources,
                                                           bool catalogSent) {
  // The parser builds every level it meets, and deep nesting costs it far more memory than the
  // bytes it takes: 24 MiB of "[" would take gigabytes.
  if (!nestingWithin(bytes, kMaxAnswerNesting))
    return failed(DecodeError{DecodeError::kSyntax, ""});
  const nlohmann::json answer =
      nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (catalogSent && isCatalogRejection(answer, scanID)) {
    return failed(ScanAnswerError::Kind::catalogRejected);
  }
  if (answer.is_discarded()) return failed(DecodeError{DecodeError::kSyntax, ""});
  auto response = decodeResponse(answer);
  if (!response) return failed(response.error());

  if (response->id != scanID || response->jsonrpc != protocol::kJsonRpcVersion ||
      response->result.empty()) {
    return failed(ScanAnswerError::Kind::malformed);
  }
  std::set<std::string, std::less<>> expected;
  if (sources.empty()) {
    for (std::string_view source : Probe::sources()) expected.emplace(source);
  } else {
    expected.insert(sources.begin(), sources.end());
  }
  std::set<std::string, std::less<>> received;
  for (const Probe& probe : response->result) received.insert(probe.source);
  if (received != expected || response->result.size() != expected.size()) {
    ScanAnswerError error;
    error.kind = ScanAnswerError::Kind::sourceMismatch;
    error.expected = expected.size();
    error.received = response->result.size();
    return Checked::failure(std::move(error));
  }

  ScanAnswer checked;
  checked.rules = std::move(response->rules);
  checked.probes.reserve(response->result.size());
  checked.duplicates.reserve(response->result.size());
  for (Probe& probe : response->result) {
    if (!Probe::isValid(probe)) {
      ScanAnswerError error;
      error.kind = ScanAnswerError::Kind::invalidResult;
      error.rows = probe.rows.size();
      error.checked = std::move(checked);
      return Checked::failure(std::move(error));
    }
    checked.duplicates.push_back(settleRows(probe));
    checked.probes.push_back(std::move(probe));
  }
  return checked;
}

}  // namespace zorvan::auditcore
