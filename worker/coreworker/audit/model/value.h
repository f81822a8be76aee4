// One tree for every decoded document: property lists (binary, XML, old text form) and JSON
// all land here, so probes never care which form a file came in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace zorvan::worker {

class Value;
using Array = std::vector<Value>;
// std::map keeps keys in byte order, which is the order every dictionary is visited in: the same
// Mac then gives the same rows, identifiers and counters on every run. The transparent comparison
// (the same order) lets a lookup by a string_view go without making a string of it.
using Dict = std::map<std::string, Value, std::less<>>;

struct Data {
  std::string bytes;
  bool operator==(const Data&) const = default;
};

// A property-list date, as seconds since 1970-01-01 UTC.
struct Date {
  double seconds = 0;
  bool operator==(const Date&) const = default;
};

class Value {
 public:
  using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date,
                               Array, Dict>;

  Value() = default;
  Value(bool b) : m_v(b) {}
  Value(std::int64_t i) : m_v(i) {}
  Value(int i) : m_v(static_cast<std::int64_t>(i)) {}
  Value(double d) : m_v(d) {}
  Value(std::string s) : m_v(std::move(s)) {}
  Value(const char* s) : m_v(std::string(s)) {}
  Value(Data d) : m_v(std::move(d)) {}
  Value(Date d) : m_v(d) {}
  Value(Array a) : m_v(std::move(a)) {}
  Value(Dict d) : m_v(std::move(d)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(m_v);
  }
  // Null when the value is of another type: callers test, they never throw.
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&m_v);
  }
  // For readers that move a part out of a tree they own.
  template <typename T>
  T* as() {
    return std::get_if<T>(&m_v);
  }

  const Storage& storage() const { return m_v; }
  bool operator==(const Value&) const = default;

 private:
  Storage m_v;
};

// The value's default text form, as a generic printer would show it: "true"/"false", decimal
// integers, floating-point numbers in their shortest form (1.0 prints as "1"), texts as they are.
// Data, dates, arrays and dictionaries print as the empty text.
std::string textForm(const Value& value);

}  // namespace zorvan::worker
