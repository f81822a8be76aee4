// The worker's side of the exchange with the application: one JSON-RPC request in, one response
// line out.
//
// - Input is read through a 1 MiB limit; exactly one JSON value is read and whatever follows it is
//   ignored. Object keys match without regard to ASCII letter case; unknown keys are skipped.
// - The answer is one compact line: keys in ascending byte order (probe records keep their own
//   layout), "<", ">", "&", U+2028 and U+2029 escaped as \u sequences, invalid UTF-8 as U+FFFD.
// - -32600 "invalid request": the input does not read into a request, jsonrpc is not "2.0" or the
//   method is not "scan". Admin trust values other than "trusted", "limited" and "deny" are
//   refused the same way: they would become row states outside the application's vocabulary.
// - -32602 "incompatible catalog": a catalog was given and failed validation; no probe runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "protocol/Wire.h"
#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/scan_context.h"

namespace zorvan::worker {

inline constexpr auto kScanDeadline = std::chrono::seconds(25);

struct ScanRequest {
  std::int64_t id = 0;
  std::string jsonrpc;
  std::string method;
  std::string rules;  // decoded catalog payload bytes; empty when none
  bool deep = false;
  std::vector<std::string> sources;
  std::optional<AdminTrust> adminTrust;
};

struct RequestFailure {
  std::int64_t id = 0;  // the request's id as far as it was read
};

// Parses the (already limited) input into a request; checks types, not jsonrpc or method.
base::Result<ScanRequest, RequestFailure> readRequest(std::string_view input);

// Reads at most `limit` bytes from a descriptor until end of input.
std::string readLimited(int fd, std::size_t limit);

std::string errorResponse(std::int64_t id, int code, std::string_view message);
// The success line around the probes' records, in the order given.
std::string successResponse(std::int64_t id, const std::vector<Probe>& probes,
                            std::string_view rulesVersion);
// One record in its wire form (answer_json.h).
std::string serialisedRecord(const Probe& probe);

// Escapes "<", ">", "&", U+2028 and U+2029 inside an already serialised JSON text.
std::string escapeForOutput(std::string_view json);

// Where the program finds its built-in rule files ("rules/vendors.json", ...).
using RuleFileLookup = std::function<std::optional<std::string_view>(std::string_view path)>;

// The program: loads the built-in rules through `files` (when that fails: "invalid bundled rules"
// on `err` and status 2, before the request is read), reads the request from `in`, writes the
// answer to `out` and returns 0. The host's runner must outlive the call.
int runCore(const RuleFileLookup& files, int in, int out, int err, const Host& host);
// The same with rules already loaded (builtInRuleTables()): nothing can fail before the request,
// so there is nothing to say on standard error.
int runCore(Rules rules, int in, int out, const Host& host);

// The whole exchange: request bytes in, response line out. `rules` starts as the built-in rules
// and is replaced by a valid catalog from the request.
std::string answer(std::string_view input, Rules rules, const Host& host,
                   Clock::duration deadline = kScanDeadline);
// The same line in pieces, which written one after the other make answer()'s text.
std::vector<std::string> answerPieces(std::string_view input, Rules rules, const Host& host,
                                      Clock::duration deadline = kScanDeadline);

}  // namespace zorvan::worker
