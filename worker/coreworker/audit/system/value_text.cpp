#include "worker/coreworker/audit/system/value_text.h"

#include <string_view>

namespace zorvan::worker {

namespace {

void render(const Value& value, int depth, std::string& out) {
  if (depth > kMaxRenderDepth) {
    out += "…";
    return;
  }
  if (const auto* array = value.as<Array>()) {
    out += '[';
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (i > 0) out += ' ';
      render((*array)[i], depth + 1, out);
    }
    out += ']';
  } else if (const auto* dict = value.as<Dict>()) {
    out += "map[";
    bool first = true;
    for (const auto& [key, item] : *dict) {
      if (!first) out += ' ';
      first = false;
      out += key;
      out += ':';
      render(item, depth + 1, out);
    }
    out += ']';
  } else if (const auto* data = value.as<Data>()) {
    out += '[';
    for (std::size_t i = 0; i < data->bytes.size(); ++i) {
      if (i > 0) out += ' ';
      out += std::to_string(static_cast<unsigned char>(data->bytes[i]));
    }
    out += ']';
  } else if (const auto* date = value.as<Date>()) {
    out += "date:" + textForm(Value(date->seconds));
  } else {
    out += textForm(value);
  }
}

}  // namespace

std::string renderValue(const Value& value) {
  std::string out;
  render(value, 0, out);
  return out;
}

}  // namespace zorvan::worker
