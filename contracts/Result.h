#pragma once

// A value or a named failure. Small on purpose: callers test ok() and read value() or error();
// reading the side that is not there is a programming error and aborts.

#include <cstdlib>
#include <utility>
#include <variant>

namespace zorvan::contracts {

template <typename E>
struct Failure {
  E error;
};

template <typename E>
Failure<E> failure(E error) {
  return Failure<E>{std::move(error)};
}

template <typename T, typename E>
class Result {
 public:
  Result(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
  Result(Failure<E> failed) : m_value(std::in_place_index<1>, std::move(failed.error)) {}

  bool ok() const { return m_value.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return *checked<0>(); }
  T& value() & { return *checked<0>(); }
  T&& value() && { return std::move(*checked<0>()); }
  const E& error() const { return *checked<1>(); }

 private:
  template <std::size_t I>
  auto checked() const {
    auto* side = std::get_if<I>(&m_value);
    if (side == nullptr) std::abort();
    return side;
  }
  template <std::size_t I>
  auto checked() {
    auto* side = std::get_if<I>(&m_value);
    if (side == nullptr) std::abort();
    return side;
  }

  std::variant<T, E> m_value;
};

}  // namespace zorvan::contracts
