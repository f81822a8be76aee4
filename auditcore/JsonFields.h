// Reading the fields of one JSON object strictly, for the record decoders of the audit core.
//
// A required field must be present, not null and of its type; an optional field may be missing or
// null (it is then absent) but otherwise must be of its type. Unknown keys are ignored. Integers
// are signed 64-bit: an integer literal out of that range fails, and a number written with a
// fraction or exponent is accepted only when its value is a whole number within range. The first
// failure is kept and every later read is skipped, so a decoder reads its fields in order and
// checks error() once.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "auditcore/DecodeError.h"

namespace zorvan::auditcore {

bool jsonToInt64(const nlohmann::json& value, std::int64_t& out);

class JsonFields {
 public:
  // `path` names the object in error paths ("" for the top level, "rows[3]" for a row).
  JsonFields(const nlohmann::json& object, std::string path);

  void required(const char* key, std::string& out);
  void required(const char* key, std::int64_t& out);
  void required(const char* key, double& out);
  void optional(const char* key, std::optional<std::string>& out);
  void optional(const char* key, std::optional<std::int64_t>& out);
  void optional(const char* key, std::optional<std::vector<std::string>>& out);
  void optional(const char* key, std::optional<std::map<std::string, std::int64_t>>& out);
  // A required array for the caller to decode element by element; null after a failure (missing,
  // or not an array).
  const nlohmann::json* requiredArray(const char* key);

  void fail(int code, std::string path);
  std::string pathOf(const char* key) const;
  bool ok() const { return !m_error.has_value(); }
  const std::optional<DecodeError>& error() const { return m_error; }

 private:
  const nlohmann::json* lookup(const char* key, bool required);

  const nlohmann::json& m_object;
  std::string m_path;
  std::optional<DecodeError> m_error;
};

}  // namespace zorvan::auditcore
