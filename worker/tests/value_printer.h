// Readable test failure messages for Value trees.
#pragma once

#include <ostream>
#include <string>

#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

inline void PrintTo(const Value& value, std::ostream* os) {
  if (value.isNull()) {
    *os << "null";
  } else if (const auto* b = value.as<bool>()) {
    *os << (*b ? "true" : "false");
  } else if (const auto* i = value.as<std::int64_t>()) {
    *os << *i;
  } else if (value.is<double>()) {
    *os << textForm(value) << " (double)";
  } else if (const auto* s = value.as<std::string>()) {
    *os << '"' << *s << '"';
  } else if (const auto* data = value.as<Data>()) {
    *os << "<" << data->bytes.size() << " bytes>";
  } else if (const auto* date = value.as<Date>()) {
    *os << "date " << std::to_string(date->seconds);
  } else if (const auto* array = value.as<Array>()) {
    *os << "(";
    for (const auto& item : *array) {
      PrintTo(item, os);
      *os << ", ";
    }
    *os << ")";
  } else if (const auto* dict = value.as<Dict>()) {
    *os << "{";
    for (const auto& [key, item] : *dict) {
      *os << '"' << key << "\" = ";
      PrintTo(item, os);
      *os << "; ";
    }
    *os << "}";
  }
}

}  // namespace zorvan::worker
