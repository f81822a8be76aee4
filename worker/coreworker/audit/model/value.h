// One tree for every decoded document: property lists (binary, XML, old text form) and JSON
// all land here, so probes never care which form a file came in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zorvan::worker {

class Value;
using Array = std::vector<Value>;

// A dictionary: its entries in one vector, sorted by key in byte order, which is the order every
// dictionary is visited in: the same Mac then gives the same rows, identifiers and counters on
// every run. Keys are unique. Lookups are binary searches by a string_view; a dictionary made
// once and then only read (every decoded document) holds its entries in one block.
class Dict {
 public:
  using Entry = std::pair<std::string, Value>;
  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  Dict() = default;
  // Of equal keys the first is kept, as std::map does.
  Dict(std::initializer_list<Entry> entries);
  // From entries in any order; of equal keys the last is kept, as a reader that assigns every
  // key it meets would. O(n log n), or O(n) for entries already in order.
  static Dict fromEntries(std::vector<Entry> entries);

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  std::size_t size() const;
  bool empty() const;

  const_iterator find(std::string_view key) const;
  iterator find(std::string_view key);
  bool contains(std::string_view key) const;
  // Throws std::out_of_range when the key is absent.
  const Value& at(std::string_view key) const;

  // Single changes keep the order by moving the entries after the place: linear, for the few
  // keys a probe adds to a tree of its own. A reader builds with fromEntries.
  Value& operator[](std::string_view key);
  void insert_or_assign(std::string key, Value value);
  // Adds the entry unless the key is there; true when it was added.
  bool emplace(std::string key, Value value);

  bool operator==(const Dict& other) const;

 private:
  std::vector<Entry> m_entries;
};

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

// Defined here, where Value is complete.
inline Dict::iterator Dict::begin() { return m_entries.begin(); }
inline Dict::iterator Dict::end() { return m_entries.end(); }
inline Dict::const_iterator Dict::begin() const { return m_entries.begin(); }
inline Dict::const_iterator Dict::end() const { return m_entries.end(); }
inline std::size_t Dict::size() const { return m_entries.size(); }
inline bool Dict::empty() const { return m_entries.empty(); }
inline bool Dict::contains(std::string_view key) const { return find(key) != end(); }

// The value's default text form, as a generic printer would show it: "true"/"false", decimal
// integers, floating-point numbers in their shortest form (1.0 prints as "1"), texts as they are.
// Data, dates, arrays and dictionaries print as the empty text.
std::string textForm(const Value& value);

}  // namespace zorvan::worker
