#include "worker/coreworker/exchange.h"

#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "base/Files.h"
#include "worker/coreworker/audit/catalog/use_rules.h"
#include "worker/coreworker/audit/model/answer_json.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/tasks.h"

namespace zorvan::worker {

namespace {

using Json = nlohmann::ordered_json;

struct TypeMismatch {};

bool sameKey(std::string_view a, std::string_view b) { return asciiLower(a) == asciiLower(b); }

// Visits the object's members whose key names `field` in any letter case, in input order, so a
// later spelling wins as it would for a plain assignment.
template <typename Visit>
void forField(const Json& object, std::string_view field, Visit visit) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (sameKey(it.key(), field)) visit(it.value());
  }
}

std::string readString(const Json& v, const std::string& current) {
  if (v.is_null()) return current;
  if (!v.is_string()) throw TypeMismatch{};
  return v.get<std::string>();
}

std::optional<std::int64_t> readId(const Json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

void readParams(const Json& params, ScanRequest& request) {
  if (params.is_null()) return;
  if (!params.is_object()) throw TypeMismatch{};
  forField(params, "rules", [&](const Json& v) {
    if (v.is_null()) return;
    if (!v.is_string()) throw TypeMismatch{};
    auto bytes = base::decodeBase64(v.get_ref<const std::string&>());
    if (!bytes) throw TypeMismatch{};
    request.rules = std::move(*bytes);
  });
  forField(params, "deep", [&](const Json& v) {
    if (v.is_null()) return;
    if (!v.is_boolean()) throw TypeMismatch{};
    request.deep = v.get<bool>();
  });
  forField(params, "sources", [&](const Json& v) {
    if (v.is_null()) {
      request.sources.clear();
      return;
    }
    if (!v.is_array()) throw TypeMismatch{};
    std::vector<std::string> sources;
    for (const Json& item : v) sources.push_back(readString(item, ""));
    request.sources = std::move(sources);
  });
  forField(params, "adminTrust", [&](const Json& v) {
    if (v.is_null()) {
      request.adminTrust.reset();
      return;
    }
    if (!v.is_object()) throw TypeMismatch{};
    AdminTrust trust;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!it.value().is_string()) throw TypeMismatch{};
      const auto& word = it.value().get_ref<const std::string&>();
      if (word != "trusted" && word != "limited" && word != "deny") throw TypeMismatch{};
      trust[it.key()] = word;
    }
    request.adminTrust = std::move(trust);
  });
}

}  // namespace

base::Result<ScanRequest, RequestFailure> readRequest(std::string_view input) {
  // Invalid UTF-8 would make the JSON reader refuse the whole request; the application never
  // sends any, and a repaired text still fails every check it should fail.
  const std::string text = toValidUtf8(input);
  Json root;
  try {
    // One value, whatever follows it left unread, as a stream would read it, but without one:
    // the program's first stream would set up the C++ locale machinery (some 40,000 instructions
    // and a few page faults at every start).
    nlohmann::detail::json_sax_dom_parser<Json> reader(root);
    Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json,
                    /*strict=*/false);
  } catch (const nlohmann::json::exception&) {
    return base::Result<ScanRequest, RequestFailure>::failure({});
  }
  ScanRequest request;
  if (root.is_null()) return request;
  if (!root.is_object()) return base::Result<ScanRequest, RequestFailure>::failure({});

  // The id comes first so that a later type mismatch can still echo it.
  bool idValid = true;
  forField(root, "id", [&](const Json& v) {
    if (v.is_null()) return;
    if (auto id = readId(v)) {
      request.id = *id;
    } else {
      idValid = false;
    }
  });
  if (!idValid) return base::Result<ScanRequest, RequestFailure>::failure({0});
  try {
    forField(root, "jsonrpc",
             [&](const Json& v) { request.jsonrpc = readString(v, request.jsonrpc); });
    forField(root, "method",
             [&](const Json& v) { request.method = readString(v, request.method); });
    forField(root, "params", [&](const Json& v) { readParams(v, request); });
  } catch (const TypeMismatch&) {
    return base::Result<ScanRequest, RequestFailure>::failure({request.id});
  }
  return request;
}

std::string readLimited(int fd, std::size_t limit) {
  std::string data;
  char buffer[65536];
  while (data.size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - data.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

std::string escapeForOutput(std::string_view json) {
  std::string out;
  out.reserve(json.size() + 16);
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// The error line's value in the output form: compact, invalid UTF-8 replaced, HTML-sensitive
// characters and the line separators escaped.
std::string compact(const Json& value) {
  return escapeForOutput(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

std::string errorResponse(std::int64_t id, int code, std::string_view message) {
  Json error;
  error["code"] = code;
  error["message"] = message;
  Json response;
  response["error"] = std::move(error);
  response["id"] = id;
  response["jsonrpc"] = protocol::kJsonRpcVersion;
  return compact(response) + "\n";
}

namespace {

// The success line as pieces to be written one after the other: the records are megabytes, and
// joining them would copy them all once more into fresh memory after the last probe is done.
std::vector<std::string> successPieces(std::int64_t id, std::vector<std::string> records,
                                       std::string_view rulesVersion) {
  std::vector<std::string> pieces;
  pieces.reserve(2 * records.size() + 2);
  std::string head = "{\"id\":";
  appendJsonInteger(head, id);
  head += ",\"jsonrpc\":\"";
  head += protocol::kJsonRpcVersion;
  head += "\",\"result\":[";
  pieces.push_back(std::move(head));
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) pieces.emplace_back(",");
    pieces.push_back(std::move(records[i]));
  }
  std::string tail = "],\"rules\":";
  appendJsonString(tail, rulesVersion);
  tail += "}\n";
  pieces.push_back(std::move(tail));
  return pieces;
}

std::string joined(const std::vector<std::string>& pieces) {
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (const std::string& piece : pieces) out += piece;
  return out;
}

}  // namespace

std::string successResponse(std::int64_t id, const std::vector<Probe>& probes,
                            std::string_view rulesVersion) {
  std::vector<std::string> records;
  records.reserve(probes.size());
  for (const Probe& probe : probes) records.push_back(serialisedRecord(probe));
  return joined(successPieces(id, std::move(records), rulesVersion));
}

std::string serialisedRecord(const Probe& probe) {
  // A row takes about 160 to 320 bytes: room for the usual record at once spares the copies (and
  // the fresh pages) of growing a megabyte string by doubling.
  constexpr std::size_t kRowRoom = 320;
  constexpr std::size_t kRecordRoom = 1024;  // the record's own fields and counters
  std::string out;
  out.reserve(kRecordRoom + probe.rows.size() * kRowRoom);
  appendProbeJson(out, probe);
  return out;
}

std::vector<std::string> answerPieces(std::string_view input, Rules rules, const Host& host,
                                      Clock::duration deadline) {
  auto request = readRequest(input);
  if (!request) {
    return {errorResponse(request.error().id, protocol::kInvalidRequest,
                          protocol::kInvalidRequestMessage)};
  }
  if (request->jsonrpc != protocol::kJsonRpcVersion || request->method != protocol::kScanMethod) {
    return {
        errorResponse(request->id, protocol::kInvalidRequest, protocol::kInvalidRequestMessage)};
  }
  std::string version;
  if (!request->rules.empty()) {
    auto applied = useRules(rules, request->rules);
    if (!applied) {
      return {errorResponse(request->id, protocol::kIncompatibleCatalog,
                            protocol::kIncompatibleCatalogMessage)};
    }
    version = std::move(*applied);
  }
  const ScanContext context{host, rules, Deadline::in(deadline), request->adminTrust};
  // Each record is written out in its own task thread as it finishes, so the rows of one probe
  // are gone before the next ones pile up.
  auto records = scanSerialised(context, request->deep, request->sources, serialisedRecord);
  return successPieces(request->id, std::move(records), version);
}

std::string answer(std::string_view input, Rules rules, const Host& host,
                   Clock::duration deadline) {
  return joined(answerPieces(input, std::move(rules), host, deadline));
}

}  // namespace zorvan::worker

namespace zorvan::worker {

namespace {

std::optional<Rules> loadBuiltIn(const RuleFileLookup& files) {
  const auto vendors = files("rules/vendors.json");
  const auto policies = files("rules/policies.json");
  const auto signedApps = files("rules/signed-apps.json");
  if (!vendors || !policies || !signedApps) return std::nullopt;
  return loadRules(*vendors, *policies, *signedApps);
}

}  // namespace

int runCore(const RuleFileLookup& files, int in, int out, int err, const Host& host) {
  auto rules = loadBuiltIn(files);
  if (!rules) {
    // Nobody listening is no one left to tell: a failed write is not reported anywhere.
    base::writeAll(err, "invalid bundled rules\n");
    return 2;
  }
  return runCore(std::move(*rules), in, out, host);
}

int runCore(Rules rules, int in, int out, const Host& host) {
  const std::string input = readLimited(in, protocol::kMaxRequestBytes);
  for (const std::string& piece : answerPieces(input, std::move(rules), host)) {
    // Nobody reading is no one to answer: the rest is not tried.
    if (base::writeAll(out, piece)) break;
  }
  return 0;
}

}  // namespace zorvan::worker
