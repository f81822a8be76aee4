#include "auditcore/JsonFields.h"

#include <cmath>
#include <limits>
#include <utility>

namespace zorvan::auditcore {

bool jsonToInt64(const nlohmann::json& value, std::int64_t& out) {
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    out = value.get<std::int64_t>();
    return true;
  }
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (value.is_number_float()) {
    // 2^63 is exactly representable as a double; anything at or past it does not fit.
    const double d = value.get<double>();
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(d) || std::trunc(d) != d || d < -kLimit || d >= kLimit) return false;
    out = static_cast<std::int64_t>(d);
    return true;
  }
  return false;
}

JsonFields::JsonFields(const nlohmann::json& object, std::string path)
    : m_object(object), m_path(std::move(path)) {
  if (!m_object.is_object()) fail(DecodeError::kTypeMismatch, m_path);
}

std::string JsonFields::pathOf(const char* key) const {
  return m_path.empty() ? std::string(key) : m_path + "." + key;
}

void JsonFields::fail(int code, std::string path) {
  if (!m_error) m_error = DecodeError{code, std::move(path)};
}

const nlohmann::json* JsonFields::lookup(const char* key, bool required) {
  if (m_error) return nullptr;
  const auto it = m_object.find(key);
  if (it == m_object.end()) {
    if (required) fail(DecodeError::kKeyNotFound, pathOf(key));
    return nullptr;
  }
  if (it->is_null()) {
    if (required) fail(DecodeError::kTypeMismatch, pathOf(key));
    return nullptr;
  }
  return &*it;
}

const nlohmann::json* JsonFields::requiredArray(const char* key) {
  const nlohmann::json* value = lookup(key, true);
  if (value == nullptr || value->is_array()) return value;
  fail(DecodeError::kTypeMismatch, pathOf(key));
  return nullptr;
}

void JsonFields::required(const char* key, std::string& out) {
  const nlohmann::json* value = lookup(key, true);
  if (value == nullptr) return;
  if (!value->is_string()) return fail(DecodeError::kTypeMismatch, pathOf(key));
  out = value->get_ref<const std::string&>();
}

void JsonFields::required(const char* key, std::int64_t& out) {
  const nlohmann::json* value = lookup(key, true);
  if (value == nullptr) return;
  if (!jsonToInt64(*value, out)) fail(DecodeError::kTypeMismatch, pathOf(key));
}

void JsonFields::required(const char* key, double& out) {
  const nlohmann::json* value = lookup(key, true);
  if (value == nullptr) return;
  if (!value->is_number()) return fail(DecodeError::kTypeMismatch, pathOf(key));
  out = value->get<double>();
}

void JsonFields::optional(const char* key, std::optional<std::string>& out) {
  out.reset();
  const nlohmann::json* value = lookup(key, false);
  if (value == nullptr) return;
  if (!value->is_string()) return fail(DecodeError::kTypeMismatch, pathOf(key));
  out = value->get_ref<const std::string&>();
}

void JsonFields::optional(const char* key, std::optional<std::int64_t>& out) {
  out.reset();
  const nlohmann::json* value = lookup(key, false);
  if (value == nullptr) return;
  std::int64_t number = 0;
  if (!jsonToInt64(*value, number)) return fail(DecodeError::kTypeMismatch, pathOf(key));
  out = number;
}

void JsonFields::optional(const char* key, std::optional<std::vector<std::string>>& out) {
  out.reset();
  const nlohmann::json* value = lookup(key, false);
  if (value == nullptr) return;
  if (!value->is_array()) return fail(DecodeError::kTypeMismatch, pathOf(key));
  std::vector<std::string> texts;
  texts.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    const nlohmann::json& item = (*value)[i];
    if (!item.is_string()) {
      return fail(DecodeError::kTypeMismatch, pathOf(key) + "[" + std::to_string(i) + "]");
    }
    texts.push_back(item.get_ref<const std::string&>());
  }
  out = std::move(texts);
}

void JsonFields::optional(const char* key,
                          std::optional<std::map<std::string, std::int64_t>>& out) {
  out.reset();
  const nlohmann::json* value = lookup(key, false);
  if (value == nullptr) return;
  if (!value->is_object()) return fail(DecodeError::kTypeMismatch, pathOf(key));
  std::map<std::string, std::int64_t> numbers;
  for (const auto& [name, item] : value->items()) {
    std::int64_t number = 0;
    if (!jsonToInt64(item, number)) {
      return fail(DecodeError::kTypeMismatch, pathOf(key) + "." + name);
    }
    numbers.emplace(name, number);
  }
  out = std::move(numbers);
}

}  // namespace zorvan::auditcore
