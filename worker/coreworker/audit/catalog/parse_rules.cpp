#include "worker/coreworker/audit/catalog/parse_rules.h"

#include <re2/re2.h>

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxListItems = 256;
constexpr std::size_t kMaxVendors = 256;
constexpr std::size_t kMaxMapEntries = 256;
// The deepest the layout goes: root, vendors, one vendor, its ids.
constexpr std::size_t kMaxDepth = 4;

// Thrown from inside the reader to stop at the first fault instead of reading the rest.
struct Incompatible {};

const RE2& versionPattern() {
  static const RE2 re("1\\.(0|[1-9][0-9]{0,3})\\.(0|[1-9][0-9]{0,3})");
  return re;
}
const RE2& vendorNamePattern() {
  static const RE2 re("[a-zA-Z0-9][a-zA-Z0-9 .+&()_/-]{0,63}");
  return re;
}
const RE2& identifierPattern() {
  static const RE2 re("[a-z0-9][a-z0-9._-]{1,159}");
  return re;
}
const RE2& agentPattern() {
  static const RE2 re("[a-zA-Z0-9][a-zA-Z0-9 ._-]{0,79}");
  return re;
}
const RE2& teamPattern() {
  static const RE2 re("[A-Z0-9]{10}");
  return re;
}
const RE2& certificatePattern() {
  static const RE2 re("[a-z0-9][a-z0-9 ._-]{1,79}");
  return re;
}
const RE2& permissionPattern() {
  static const RE2 re("[a-zA-Z][a-zA-Z0-9]{1,79}");
  return re;
}
const RE2& payloadPattern() {
  static const RE2 re("[a-zA-Z0-9][a-zA-Z0-9._-]{1,159}");
  return re;
}

constexpr std::array<std::string_view, 11> kPayloadClasses = {
    "ddm",      "mdm",        "escrow",     "network",      "privacy",        "caPolicy",
    "passcode", "background", "diskPolicy", "restrictions", "extensionPolicy"};

bool fullMatch(std::string_view text, const RE2& re) {
  return RE2::FullMatch(re2::StringPiece(text.data(), text.size()), re);
}

bool validListWith(const std::vector<std::string>& list, const RE2& re) {
  if (list.size() > kMaxListItems) return false;
  for (const std::string& item : list) {
    if (!fullMatch(item, re)) return false;
  }
  return true;
}

// Watches the containers as they are read. Layout keys match in any letter case, so two keys
// that differ only in case would leave it open which one counts: such a document is refused.
// The keys of the permissions and payloads maps are data and compare exactly; an exact repeat
// there is refused too, as the reader would silently keep only the last value.
class KeyGuard {
 public:
  bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open(true);
        break;
      case json::parse_event_t::array_start:
        open(false);
        break;
      case json::parse_event_t::key:
        addKey(parsed.get_ref<const std::string&>());
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!m_frames.empty()) m_frames.pop_back();
        break;
      case json::parse_event_t::value:
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool object = false;
    std::string path;  // lower-cased keys from the root, "[]" for an array step
    std::set<std::string> seen;
    std::string lastKey;
  };

  void open(bool object) {
    if (m_frames.size() >= kMaxDepth) throw Incompatible{};
    Frame frame;
    frame.object = object;
    if (!m_frames.empty()) {
      const Frame& parent = m_frames.back();
      frame.path = parent.path + "/" + (parent.object ? asciiLower(parent.lastKey) : "[]");
    }
    m_frames.push_back(std::move(frame));
  }

  void addKey(const std::string& key) {
    if (m_frames.empty()) throw Incompatible{};
    Frame& frame = m_frames.back();
    const bool dataMap =
        frame.path == "/policies/permissions" || frame.path == "/policies/payloads";
    if (!frame.seen.insert(dataMap ? key : asciiLower(key)).second) throw Incompatible{};
    frame.lastKey = key;
  }

  std::vector<Frame> m_frames;
};

bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The values of a layout object by field, nullptr where a field is absent. False when the value
// is not an object or holds a key that the layout does not define.
template <std::size_t N>
bool layoutFields(const json& value, const std::array<std::string_view, N>& names,
                  std::array<const json*, N>& out) {
  if (!value.is_object()) return false;
  out.fill(nullptr);
  for (const auto& [key, field] : value.items()) {
    std::size_t i = 0;
    while (i < N && !sameKey(key, names[i])) ++i;
    if (i == N) return false;
    out[i] = &field;
  }
  return true;
}

// An absent list is an empty list; a present one must be an array of strings.
bool readList(const json* value, const RE2& pattern, std::vector<std::string>& out) {
  out.clear();
  if (value == nullptr) return true;
  if (!value->is_array() || value->size() > kMaxListItems) return false;
  for (const json& item : *value) {
    if (!item.is_string()) return false;
    out.push_back(item.get<std::string>());
  }
  return validListWith(out, pattern);
}

// Only the integer token 1 (1.0 and 1e0 are numbers of another type in the document's model).
bool isIntegerOne(const json* value) {
  return value != nullptr && value->is_number_integer() && value->get<std::int64_t>() == 1;
}

bool readVendor(const json& value, std::set<std::string>& names, VendorRule& out) {
  static constexpr std::array<std::string_view, 4> kFields = {"name", "ids", "agents", "teams"};
  std::array<const json*, 4> f{};
  if (!layoutFields(value, kFields, f)) return false;
  if (f[0] == nullptr || !f[0]->is_string()) return false;
  out.name = f[0]->get<std::string>();
  if (!fullMatch(out.name, vendorNamePattern())) return false;
  if (!names.insert(out.name).second) return false;
  return readList(f[1], identifierPattern(), out.ids) &&
         readList(f[2], agentPattern(), out.agents) && readList(f[3], teamPattern(), out.teams);
}

bool readVendors(const json* value, std::vector<VendorRule>& out) {
  if (value == nullptr || !value->is_array()) return false;
  if (value->empty() || value->size() > kMaxVendors) return false;
  std::set<std::string> names;
  out.reserve(value->size());
  for (const json& item : *value) {
    VendorRule rule;
    if (!readVendor(item, names, rule)) return false;
    out.push_back(std::move(rule));
  }
  return true;
}

bool readPermissions(const json* value, std::map<std::string, int>& out) {
  if (value == nullptr || !value->is_object()) return false;
  if (value->empty() || value->size() > kMaxMapEntries) return false;
  for (const auto& [key, weight] : value->items()) {
    if (!fullMatch(key, permissionPattern())) return false;
    if (!weight.is_number_integer()) return false;
    const auto w = weight.get<std::int64_t>();
    if (w < 1 || w > 3) return false;
    out[key] = static_cast<int>(w);
  }
  return true;
}

bool readPayloads(const json* value, std::map<std::string, std::string>& out) {
  if (value == nullptr || !value->is_object()) return false;
  if (value->empty() || value->size() > kMaxMapEntries) return false;
  for (const auto& [key, word] : value->items()) {
    if (!fullMatch(key, payloadPattern())) return false;
    if (!word.is_string()) return false;
    const auto& text = word.get_ref<const std::string&>();
    bool known = false;
    for (std::string_view cls : kPayloadClasses) known = known || text == cls;
    if (!known) return false;
    out[key] = text;
  }
  return true;
}

bool readPolicies(const json* value, ClassificationRules& out) {
  static constexpr std::array<std::string_view, 6> kFields = {
      "permissions", "payloads", "browsers", "ai", "gateways", "gatewayCertificates"};
  if (value == nullptr) return false;
  std::array<const json*, 6> f{};
  if (!layoutFields(*value, kFields, f)) return false;
  return readPermissions(f[0], out.permissions) && readPayloads(f[1], out.payloads) &&
         readList(f[2], identifierPattern(), out.browsers) &&
         readList(f[3], identifierPattern(), out.ai) &&
         readList(f[4], identifierPattern(), out.gateways) &&
         readList(f[5], certificatePattern(), out.gatewayCertificates);
}

std::optional<RuleDocument> readDocument(const json& root) {
  static constexpr std::array<std::string_view, 5> kFields = {"schema", "product", "version",
                                                              "vendors", "policies"};
  std::array<const json*, 5> f{};
  if (!layoutFields(root, kFields, f)) return std::nullopt;
  if (!isIntegerOne(f[0])) return std::nullopt;
  if (f[1] == nullptr || !f[1]->is_string() || f[1]->get_ref<const std::string&>() != "zorvan") {
    return std::nullopt;
  }
  if (f[2] == nullptr || !f[2]->is_string() ||
      !fullMatch(f[2]->get<std::string>(), versionPattern())) {
    return std::nullopt;
  }
  RuleDocument doc;
  doc.schema = 1;
  doc.product = f[1]->get<std::string>();
  doc.version = f[2]->get<std::string>();
  if (!readVendors(f[3], doc.vendors)) return std::nullopt;
  if (!readPolicies(f[4], doc.policies)) return std::nullopt;
  return doc;
}

}  // namespace

bool validList(const std::vector<std::string>& list, std::string_view pattern) {
  RE2::Options options;
  options.set_log_errors(false);
  const RE2 re(re2::StringPiece(pattern.data(), pattern.size()), options);
  return re.ok() && validListWith(list, re);
}

std::optional<RuleDocument> parseRules(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > protocol::kMaxCatalogPayloadBytes) return std::nullopt;
  // The reader would skip a byte-order mark, and it takes a NUL byte between values for the end of
  // the input, which would let anything after it through. Plain JSON has neither.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  json root;
  try {
    KeyGuard guard;
    // Strict reading: no comments, nothing but white space after the value, and any byte that is
    // not valid UTF-8 inside a string is a syntax error.
    root = json::parse(
        bytes.begin(), bytes.end(),
        [&guard](int depth, json::parse_event_t event, json& parsed) {
          return guard(depth, event, parsed);
        },
        true, false);
  } catch (const Incompatible&) {
    return std::nullopt;
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (!root.is_object()) return std::nullopt;
  return readDocument(root);
}

}  // namespace zorvan::worker
