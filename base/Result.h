// A value or a named failure: the small stand-in for std::expected that GCC 12 lacks.
//
// A Result is made from a value, or as a failure with Result::failure(error) or from
// base::failure(error) (which converts to any Result with that error type). Callers test ok() (or
// the Result itself) and then read value() / *result / result->member, or error(). Reading the
// side that is not there is a programming error and aborts, in every build.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <utility>
#include <variant>

namespace zorvan::base {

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
  Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
  template <typename F>
  Result(Failure<F> failed) : m_v(std::in_place_index<1>, E(std::move(failed.error))) {}
  static Result failure(E error) { return Result(Failure<E>{std::move(error)}); }

  bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return *side<0>(); }
  const T& value() const& { return *side<0>(); }
  T&& value() && { return std::move(*side<0>()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*side<0>()); }
  T* operator->() { return side<0>(); }
  const T* operator->() const { return side<0>(); }
  const E& error() const { return *side<1>(); }

 private:
  template <std::size_t I>
  auto* side() {
    auto* held = std::get_if<I>(&m_v);
    if (held == nullptr) std::abort();
    return held;
  }
  template <std::size_t I>
  const auto* side() const {
    const auto* held = std::get_if<I>(&m_v);
    if (held == nullptr) std::abort();
    return held;
  }

  std::variant<T, E> m_v;
};

}  // namespace zorvan::base
