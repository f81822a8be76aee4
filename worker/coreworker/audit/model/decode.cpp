#include "worker/coreworker/audit/model/decode.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "worker/coreworker/audit/model/json_events.h"
#include "worker/coreworker/audit/model/plist.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {

namespace {

constexpr int kMaxWalkDepth = 32;
constexpr std::size_t kMaxJsonDepth = static_cast<std::size_t>(kMaxPlistDepth);

// Builds the Value tree straight from parser events, on a stack of its own: no intermediate
// nlohmann tree, and nesting is bounded the same way as for property lists.
class JsonToValue final : public JsonEvents {
 public:
  std::optional<Value> root;

  bool null() override { return add(Value()); }
  bool boolean(bool b) override { return add(Value(b)); }
  bool number_integer(number_integer_t n) override { return add(Value(static_cast<double>(n))); }
  bool number_unsigned(number_unsigned_t n) override { return add(Value(static_cast<double>(n))); }
  bool number_float(number_float_t d, const string_t&) override { return add(Value(d)); }
  bool string(string_t& s) override { return add(Value(std::move(s))); }
  bool key(string_t& k) override {
    m_stack.back().key = std::move(k);
    return true;
  }

 private:
  struct Frame {
    bool isObject = false;
    std::vector<Dict::Entry> entries;
    Array array;
    std::string key;
  };

  bool open(bool isObject) override {
    if (m_stack.size() >= kMaxJsonDepth) return false;
    m_stack.push_back(Frame{isObject, {}, {}, {}});
    return true;
  }

  bool close() override {
    Frame frame = std::move(m_stack.back());
    m_stack.pop_back();
    return frame.isObject ? add(Value(Dict::fromEntries(std::move(frame.entries))))
                          : add(Value(std::move(frame.array)));
  }

  bool add(Value v) {
    if (m_stack.empty()) {
      root = std::move(v);
      return true;
    }
    Frame& top = m_stack.back();
    if (top.isObject) {
      // A repeated key keeps its last value (Dict::fromEntries).
      top.entries.emplace_back(std::move(top.key), std::move(v));
      top.key.clear();
    } else {
      top.array.push_back(std::move(v));
    }
    return true;
  }

  std::vector<Frame> m_stack;
};

base::Result<Dict, DecodeError> toDictionary(Value value) {
  Dict* dict = value.as<Dict>();
  if (dict == nullptr) return base::Result<Dict, DecodeError>::failure(DecodeError::notDictionary);
  return std::move(*dict);
}

base::Result<Dict, DecodeError> decodeJson(std::string_view bytes) {
  const std::string text = toValidUtf8(bytes);
  JsonToValue builder;
  const bool ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json,
                                            /*strict=*/true);
  if (!ok || !builder.root) return base::Result<Dict, DecodeError>::failure(DecodeError::invalid);
  return toDictionary(std::move(*builder.root));
}

}  // namespace

base::Result<Dict, DecodeError> decode(std::string_view bytes) {
  if (bytes.empty()) return base::Result<Dict, DecodeError>::failure(DecodeError::empty);
  try {
    const std::string_view trimmed = trimAsciiSpace(bytes);
    if (!trimmed.empty() && trimmed.front() == '{') {
      auto json = decodeJson(trimmed);
      if (json || json.error() != DecodeError::invalid) return json;
      // An old text-form property list opens with "{" too; it is read as one when it is no JSON.
      auto text = parseTextPropertyList(bytes);
      if (!text) return json;
      return toDictionary(std::move(*text));
    }
    auto value = parsePropertyList(bytes);
    if (!value) return base::Result<Dict, DecodeError>::failure(DecodeError::invalid);
    return toDictionary(std::move(*value));
  } catch (const std::exception&) {
    return base::Result<Dict, DecodeError>::failure(DecodeError::invalid);
  }
}

void walk(const Value& value, int depth, const std::function<void(const Dict&)>& visit) {
  if (depth > kMaxWalkDepth) return;
  if (const auto* dict = value.as<Dict>()) {
    visit(*dict);
    for (const auto& [key, child] : *dict) walk(child, depth + 1, visit);
  } else if (const auto* array = value.as<Array>()) {
    for (const auto& child : *array) walk(child, depth + 1, visit);
  }
}

std::string str(const Dict& dict, std::initializer_list<std::string_view> keys) {
  for (const auto key : keys) {
    const auto it = dict.find(key);
    if (it == dict.end()) continue;
    if (const auto* s = it->second.as<std::string>(); s != nullptr && !s->empty()) return *s;
  }
  return {};
}

}  // namespace zorvan::worker
